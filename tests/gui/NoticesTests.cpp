/*
 * Checks the third-party notices overlay: the text it shows and where its card, text box and close
 * button sit for a given size. It also checks how clicks and Escape dismiss it, and that the text
 * box and close button are freed only by a deferred clean-up after dismissal. The menu-item test
 * checks that the item's action is harmless once its overlay is gone.
 */
#include "client/notices/NoticesOverlay.h"
#include "tests/support/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace kelderwick;

TEST (NoticesOverlay, ShowsTheShippedNoticesAndFreesThemAfterClosing)
{
    const auto text = keldnotices::Overlay::noticesText();
    EXPECT_TRUE (text.startsWith ("KW-T7 -- third-party notices"));
    for (const auto* name : { "JUCE", "DM Sans", "libsodium", "VST3" })
        EXPECT_TRUE (text.contains (name)) << name;

    keldnotices::Overlay overlay;
    overlay.setBounds (0, 0, 1200, 700);
    overlay.open();
    ASSERT_NE (overlay.textBox, nullptr);
    EXPECT_EQ (overlay.textBox->getText(), text);
    EXPECT_TRUE (overlay.isVisible());
    const auto card = overlay.cardBounds();
    // The card is 720 by 560 and centred: at 1200 by 700 it sits at (240, 70).
    EXPECT_EQ (card, juce::Rectangle<int> ((1200 - 720) / 2, (700 - 560) / 2, 720, 560));
    EXPECT_EQ (overlay.textBox->getBounds(),
               juce::Rectangle<int> (card.getX() + 16, card.getY() + 44, 720 - 32, 560 - 100));
    EXPECT_EQ (overlay.closeButton->getBounds(),
               juce::Rectangle<int> (card.getRight() - 112, card.getBottom() - 46, 96, 28));

    // Dismissed and reopened before the deferred clean-up: the same box, where it was.
    auto* box = overlay.textBox.get();
    box->setCaretPosition (text.length() / 2);
    overlay.dismiss();
    overlay.open();
    EXPECT_EQ (overlay.textBox.get(), box);
    EXPECT_EQ (box->getCaretPosition(), text.length() / 2);
    // Pumping the message loop lets the deferred clean-up run; because the overlay was reopened,
    // it keeps the box.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (overlay.textBox.get(), box) << "still open: kept";

    overlay.dismiss();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (overlay.textBox, nullptr);
    EXPECT_EQ (overlay.closeButton, nullptr);
}

TEST (NoticesOverlay, CardGeometryClicksAndKeys)
{
    keldnotices::Overlay overlay;
    overlay.setBounds (0, 0, 180, 150);
    EXPECT_EQ (overlay.cardBounds().getWidth(), 200);
    // At 180 by 150 the card is held at 200 by 160, larger than the window.
    EXPECT_EQ (overlay.cardBounds().getHeight(), 160) << "a small window still gets the smallest card, clipped";

    overlay.setBounds (0, 0, 800, 600);
    overlay.open();
    overlay.mouseDown (test::mouseEvent (overlay, overlay.cardBounds().getCentre().toFloat()));
    EXPECT_TRUE (overlay.isVisible()) << "a click on the card";
    overlay.mouseDown (test::mouseEvent (overlay, { 5.0f, 5.0f }));
    EXPECT_FALSE (overlay.isVisible()) << "a click on the dimmed area";

    overlay.open();
    // Other keys are not consumed, so they pass on; Escape is consumed and dismisses the overlay.
    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible());

    // The scrollbar in the card's ink, not the framework's blue.
    EXPECT_EQ (overlay.textBox->findColour (juce::ScrollBar::thumbColourId), overlay.inkColour.withAlpha (0.35f));
}

TEST (NoticesOverlay, MenuItemDoesNothingOnceTheOverlayIsGone)
{
    juce::PopupMenu menu;
    {
        auto overlay = std::make_unique<keldnotices::Overlay>();
        // The overlay is destroyed at the end of this block, before the item's action runs.
        keldnotices::addMenuItem (menu, *overlay);
    }
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, juce::String (juce::CharPointer_UTF8 ("Third-party notices\xe2\x80\xa6")));
    ASSERT_TRUE (it.getItem().action != nullptr);
    it.getItem().action(); // must not touch the deleted overlay

    keldnotices::Overlay overlay;
    overlay.setBounds (0, 0, 800, 600);
    juce::PopupMenu live;
    keldnotices::addMenuItem (live, overlay);
    juce::PopupMenu::MenuItemIterator liveIt (live);
    ASSERT_TRUE (liveIt.next());
    liveIt.getItem().action();
    EXPECT_TRUE (overlay.isVisible());
}
