/*
 * Shows the shipped third-party notices in a modal card over the overlay's whole area. open builds
 * a read-only text box and a Close button on first use; dismiss hides the overlay at once and
 * frees them on a later message-loop pass, but only if it is still hidden by then. paint, resized
 * and the click test all take the card from cardBounds, so the drawn card, the layout and the hit
 * area agree. The menu item and the deferred cleanup reach the overlay through weak references, so
 * neither touches an overlay that has been deleted.
 */
#include "NoticesOverlay.h"

#include <KeldNoticesData.h>

namespace kelderwick::keldnotices
{

Overlay::Overlay()
{
    // Focus lets Escape reach keyPressed; intercepting clicks on itself and its children keeps
    // them from reaching the editor beneath.
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);
}

Overlay::~Overlay() = default;

juce::String Overlay::noticesText()
{
    // Picks the resource whose original file name matches, not its generated resource name; if
    // none matches the result is an empty string.
    for (int i = 0; i < KeldNoticesData::namedResourceListSize; ++i)
    {
        const auto* name = KeldNoticesData::namedResourceList[i];
        if (juce::String (KeldNoticesData::getNamedResourceOriginalFilename (name)) == "THIRD-PARTY-NOTICES.txt")
        {
            int size = 0;
            const auto* bytes = KeldNoticesData::getNamedResource (name, size);
            // The size from the lookup bounds the read, so the data needs no terminator.
            return juce::String::fromUTF8 (bytes, size);
        }
    }
    return {};
}

juce::Rectangle<int> Overlay::cardBounds() const
{
    const auto w = getWidth(), h = getHeight();
    // The overlay's size is clamped and then given a 20-pixel margin on each side: a 1000x500
    // overlay gives a 720x460 card at (140, 20), and a 200-wide overlay gives a 200-wide card at x
    // 0.
    const auto cardW = juce::jlimit (240, 760, w) - 40, cardH = juce::jlimit (200, 600, h) - 40;
    return { (w - cardW) / 2, (h - cardH) / 2, cardW, cardH };
}

void Overlay::open()
{
    // Contents are built only when absent, so reopening before the deferred cleanup has run reuses
    // the existing ones.
    if (textBox == nullptr)
    {
        textBox = std::make_unique<juce::TextEditor>();
        textBox->setMultiLine (true, false);
        textBox->setReadOnly (true);
        textBox->setCaretVisible (false);
        textBox->setScrollbarsShown (true);
        textBox->setColour (juce::TextEditor::backgroundColourId, textBoxColour);
        textBox->setColour (juce::TextEditor::textColourId, inkColour);
        textBox->setColour (juce::TextEditor::outlineColourId, inkColour.withAlpha (0.2f));
        textBox->setColour (juce::TextEditor::focusedOutlineColourId, inkColour.withAlpha (0.2f));
        textBox->setColour (juce::ScrollBar::thumbColourId, inkColour.withAlpha (0.35f));
        textBox->setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
        textBox->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain));
        textBox->setText (noticesText(), false);
        textBox->setCaretPosition (0);
        addAndMakeVisible (*textBox);

        closeButton = std::make_unique<juce::TextButton> ("Close");
        closeButton->setColour (juce::TextButton::buttonColourId, buttonColour);
        closeButton->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        closeButton->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        closeButton->onClick = [this] { dismiss(); };
        addAndMakeVisible (*closeButton);
    }

    // Called directly because the overlay's size may not have changed since the children were
    // made, so no resize would lay them out.
    resized();
    setVisible (true);
    toFront (true);
    grabKeyboardFocus();
}

void Overlay::dismiss()
{
    // Deletion waits for the message loop, so the button is not destroyed inside its own onClick;
    // the visibility check keeps the contents if the overlay was reopened in the meantime.
    setVisible (false);
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<Overlay> (this)]
        {
            if (auto* overlay = weak.get(); overlay != nullptr && ! overlay->isVisible())
            {
                overlay->textBox.reset();
                overlay->closeButton.reset();
            }
        });
}

void Overlay::resized()
{
    if (textBox == nullptr || closeButton == nullptr)
        return;
    const auto card = cardBounds();
    // Below the 44-pixel title strip, inset 16 on each side, leaving 56 pixels at the bottom for
    // the button.
    textBox->setBounds (card.getX() + 16, card.getY() + 44, card.getWidth() - 32, card.getHeight() - 100);
    // A 96x28 button, 16 pixels from the card's right edge and 18 from its bottom.
    closeButton->setBounds (card.getRight() - 16 - 96, card.getBottom() - 18 - 28, 96, 28);
}

void Overlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.55f));
    const auto card = cardBounds();
    g.setColour (cardColour);
    g.fillRoundedRectangle (card.toFloat(), 8.0f);
    g.setColour (inkColour);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    // The title fills the card's top 40 pixels, or the whole card when it is shorter than that.
    g.drawText ("Third-party notices", card.getX() + 16, card.getY(), card.getWidth() - 32,
                juce::jmin (40, card.getHeight()), juce::Justification::centredLeft, true);
}

void Overlay::mouseDown (const juce::MouseEvent& event)
{
    // Only clicks outside the card close it; clicks on the card do nothing.
    if (! cardBounds().contains (event.getPosition()))
        dismiss();
}

bool Overlay::keyPressed (const juce::KeyPress& key)
{
    // Only Escape is consumed; any other key returns false and is passed on.
    if (key == juce::KeyPress::escapeKey)
    {
        dismiss();
        return true;
    }
    return false;
}

void addMenuItem (juce::PopupMenu& menu, Overlay& overlay)
{
    // The label ends in an ellipsis given as UTF-8 bytes, hence the CharPointer_UTF8 conversion.
    menu.addItem (juce::String (juce::CharPointer_UTF8 ("Third-party notices\xe2\x80\xa6")),
                  [weak = juce::WeakReference<Overlay> (&overlay)]
                  {
                      if (auto* o = weak.get())
                          o->open();
                  });
}

} // namespace kelderwick::keldnotices
