/*
 * Shows the update card over the host editor and sends the user's choices back to the
 * UpdateChecker that owns it. textsFor turns the checker's state into a title, body text, two
 * button labels and flags for the release notes and the progress bar. configure copies those onto
 * the child components, where an empty text hides its component, then lays out and repaints.
 * resized sizes the card from the measured text, and paint dims everything behind it. Button
 * clicks and Escape go straight back to the checker, which changes its state and calls configure
 * again.
 */
#include "UpdateChecker.h"

namespace kelderwick::update
{

namespace
{
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

    // Empty button texts mean that button is hidden. notes shows the release notes box, and
    // progress shows the bar and its label.
    struct CardTexts
    {
        juce::String title, text, primary, secondary;
        bool notes = false, progress = false;
    };

    CardTexts textsFor (const UpdateChecker& c)
    {
        // A release with no name reads as "this plug-in" in the sentences below.
        const auto name = c.release.name.isNotEmpty() ? c.release.name : juce::String ("this plug-in");
        const auto version = c.release.version.toString();
        using State = UpdateChecker::State;
        // Closed, and any other state, gets an all-empty CardTexts, which hides every label and
        // button.
        switch (c.state)
        {
            case State::Checking:
                return { "Checking for updates" + ellipsis,
                         "Asking the Kelderwick update server for the latest version.",
                         {},
                         "Cancel" };
            case State::Current:
                return { "You're up to date (" + c.currentVersion + ")",
                         "There is no newer version of " + name + ".",
                         "OK",
                         {} };
            case State::Available:
                // This is the only state with notes set, so the release notes box appears only
                // while an update is on offer.
                return { "Version " + version + " is available",
                         "You have " + c.currentVersion + ". What's new:", "Download and install", "Later", true };
            // Downloading and Verifying have no primary button, so the only way out is Cancel or
            // Escape.
            case State::Downloading:
                return { "Downloading " + name + " " + version + ellipsis,
                         "You can keep working while it downloads.",
                         {},
                         "Cancel",
                         false,
                         true };
            // Verifying has no buttons at all, so only escapePressed decides what Escape does
            // here.
            case State::Verifying:
                return { "Checking the download" + ellipsis,
                         "Making sure it is exactly the signed release.",
                         {},
                         {},
                         false,
                         true };
            case State::ReadyToInstall:
                return { "Close your DAW to finish",
                         "The installer opens next. Save your session and quit your DAW (and any other app using " +
                             name + ") before you click Install -- a plug-in that is in use cannot be replaced.",
                         "Open the installer", "Later" };
            case State::InstallerOpen:
                return { "The installer is open",
                         "Save your work, close your DAW, then follow the installer's steps. " + name + " " + version +
                             " is ready the next time you open your DAW.",
                         "OK",
                         {} };
            case State::Notice:
                return { c.messageTitle, c.messageText, "Open download page", "Close" };
            case State::Closed:
                break;
        }
        return {};
    }

    // Measures the label's text wrapped to width. A hidden label counts as 0, so resized leaves no
    // room for it. For example, a layout 26.3 pixels tall gives 27 + 4 = 31.
    int textHeight (const juce::Label& label, int width)
    {
        if (! label.isVisible())
            return 0;
        juce::AttributedString text;
        text.append (label.getText(), label.getFont());
        text.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        layout.createLayout (text, (float) width);
        return (int) std::ceil (layout.getHeight()) + 4;
    }
} // namespace

UpdateChecker::Overlay::Bar::Bar() : juce::ProgressBar (value)
{
    setPercentageDisplay (false);
}

void UpdateChecker::Overlay::Bar::setValue (double newValue)
{
    value = newValue;
    // A negative value clears the text, and JUCE's ProgressBar draws a value outside 0..1 as a
    // moving bar. So Verifying shows motion without a percentage, while 0.374 reads "37%".
    setTextToDisplay (newValue < 0.0 ? juce::String() : juce::String (juce::roundToInt (100.0 * newValue)) + "%");
    repaint();
}

UpdateChecker::Overlay::Overlay (UpdateChecker& owner) : checker (owner)
{
    setWantsKeyboardFocus (true);
    // The overlay takes clicks for itself and its children, so nothing behind the dimmed area can
    // be used while the card is up.
    setInterceptsMouseClicks (true, true);

    title.setFont (juce::Font (19.0f, juce::Font::bold));
    text.setFont (juce::Font (14.5f));
    progressLabel.setFont (juce::Font (13.0f));
    for (auto* label : { &title, &text })
        label->setJustificationType (juce::Justification::topLeft);
    progressLabel.setJustificationType (juce::Justification::centredLeft);

    notes.setMultiLine (true, true);
    notes.setReadOnly (true);
    notes.setScrollbarsShown (true);
    notes.setCaretVisible (false);
    notes.setFont (juce::Font (14.0f));

    // The component IDs let code find each button without holding a pointer to it.
    primary.setComponentID ("primary");
    secondary.setComponentID ("secondary");
    for (auto* button : { &primary, &secondary })
    {
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setWantsKeyboardFocus (true);
    }
    primary.onClick = [this] { checker.primaryClicked(); };
    secondary.onClick = [this] { checker.secondaryClicked(); };

    // The children start hidden; configure decides which ones show for the current state.
    for (auto* child :
         std::initializer_list<juce::Component*> { &title, &text, &notes, &bar, &progressLabel, &primary, &secondary })
        addChildComponent (*child);
}

void UpdateChecker::Overlay::configure()
{
    const auto texts = textsFor (checker);
    auto set = [] (juce::Label& label, const juce::String& value)
    {
        label.setText (value, juce::dontSendNotification);
        label.setVisible (value.isNotEmpty());
    };
    set (title, texts.title);
    set (text, texts.text);
    primary.setButtonText (texts.primary);
    primary.setVisible (texts.primary.isNotEmpty());
    secondary.setButtonText (texts.secondary);
    secondary.setVisible (texts.secondary.isNotEmpty());

    notes.setVisible (texts.notes);
    // The notes are rewritten only while the box is visible. In other states it keeps its old text
    // but stays hidden.
    if (texts.notes)
        notes.setText (
            checker.release.notes.isNotEmpty() ? checker.release.notes : juce::String ("(No release notes.)"), false);

    bar.setVisible (texts.progress);
    progressLabel.setVisible (texts.progress);
    if (checker.state == State::Downloading)
    {
        bar.setValue (checker.progress);
        // Sizes are shown in millions of bytes to one decimal. For example, 12 345 678 received of
        // 40 000 000 reads "12.3 of 40.0 MB".
        progressLabel.setText (juce::String ((double) checker.receivedBytes / 1.0e6, 1) + " of " +
                                   juce::String ((double) checker.installer.size / 1.0e6, 1) + " MB",
                               juce::dontSendNotification);
    }
    else if (checker.state == State::Verifying)
    {
        bar.setValue (-1.0);
        progressLabel.setText ("Checking size and checksum" + ellipsis, juce::dontSendNotification);
    }

    // Label visibility has just changed, so the layout is redone here; resized measures only the
    // visible labels.
    resized();
    repaint();
    // Focus is requested only while the card is on screen. The primary button gets it when shown,
    // so Return acts on it; otherwise the overlay gets it, so keyPressed still sees Escape.
    if (isShowing())
    {
        if (primary.isVisible())
            primary.grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }
}

void UpdateChecker::Overlay::resized()
{
    const auto W = getWidth(), H = getHeight();
    // The card is 460 pixels wide in a window at least 492 wide, and 32 less than the window when
    // it is narrower. Text is 44 narrower than the card, for the 22-pixel padding on each side.
    const auto cardWidth = juce::jmin (W, 492) - 32;
    const auto textWidth = juce::jmin (W, 492) - 76;
    const auto titleHeight = textHeight (title, textWidth);
    const auto bodyHeight = textHeight (text, textWidth);
    const auto anyButton = primary.isVisible() || secondary.isVisible();

    // Example: title 27, body 22, buttons shown, no bar: 27 + 30 + 54 + 44 = 155.
    auto cardHeight =
        titleHeight + (bodyHeight > 0 ? bodyHeight + 8 : 0) + (anyButton ? 54 : 0) + (bar.isVisible() ? 56 : 0) + 44;
    auto notesHeight = 0;
    if (notes.isVisible())
    {
        const auto spare = (H - 32) - cardHeight;
        // With H = 400 and the card at 155, spare is 213, so the notes get min(213, 150) - 10 =
        // 140 and the card becomes 305. If spare is under 58, the notes still get 48, and the next
        // line clips the card to H - 32.
        notesHeight = spare >= 58 ? juce::jmin (spare, 150) - 10 : 48;
        cardHeight += notesHeight + 10;
    }
    cardHeight = juce::jmin (cardHeight, H - 32);
    card = juce::Rectangle<int> (cardWidth, juce::jmax (0, cardHeight)).withCentre (getLocalBounds().getCentre());

    auto area = card.reduced (22);
    // Each take is capped at the height left, so a clipped card squeezes out the last rows instead
    // of overflowing.
    auto take = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };
    title.setBounds (take (titleHeight));
    take (8);
    text.setBounds (take (bodyHeight));
    take (10);
    notes.setBounds (take (notesHeight));
    take (14);
    bar.setBounds (bar.isVisible() ? take (18) : juce::Rectangle<int>());
    take (6);
    progressLabel.setBounds (progressLabel.isVisible() ? take (18) : juce::Rectangle<int>());

    const auto buttonHeight = juce::jmin (34, card.getHeight());
    // The button row sits 22 pixels above the card's bottom edge, whatever the rows above took.
    auto row = juce::Rectangle<int> (card.getX() + 22, card.getBottom() - 22 - buttonHeight, textWidth, buttonHeight);
    auto widthFor = [&row] (juce::TextButton& button)
    {
        const auto best = button.getBestWidthForHeight (34);
        // Narrow labels get 96 pixels, so short buttons share one width. Otherwise the best width
        // plus 24 is used, for example 140 → 164. Neither may exceed the row.
        return juce::jmin (best < 73 ? 96 : best + 24, row.getWidth());
    };
    if (primary.isVisible())
        primary.setBounds (row.removeFromRight (widthFor (primary)));
    // The primary button takes the right end of the row, a 10-pixel gap follows, and the secondary
    // button sits to its left.
    row.removeFromRight (juce::jmin (10, row.getWidth()));
    if (secondary.isVisible())
        secondary.setBounds (row.removeFromRight (widthFor (secondary)));
}

void UpdateChecker::Overlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.55f));
    const auto background = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    g.setColour (background);
    g.fillRoundedRectangle (card.toFloat(), 10.0f);
    g.setColour (background.contrasting (0.18f));
    g.drawRoundedRectangle (card.toFloat().reduced (0.5f), 10.0f, 1.0f);
}

bool UpdateChecker::Overlay::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
        checker.escapePressed();
    // Every key is reported as used, so no key press reaches the host while the card has focus.
    return true;
}

} // namespace kelderwick::update
