#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelderwick::keldnotices
{

// A modal card over the whole editor with the notices of the libraries and fonts we ship, in a
// scrollable read-only box. Its contents exist only while it is open.
class Overlay : public juce::Component
{
public:
    Overlay();
    ~Overlay() override;

    void open();
    void dismiss();

    // The card inside the overlay's bounds.
    juce::Rectangle<int> cardBounds() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    std::unique_ptr<juce::TextEditor> textBox;
    std::unique_ptr<juce::TextButton> closeButton;
    juce::Colour cardColour { 0xff1c1e22 };
    juce::Colour inkColour { 0xffe8e8e8 };
    juce::Colour buttonColour { 0xff3a78f2 };
    juce::Colour textBoxColour { 0xff121417 };

    // The embedded notices text, read as UTF-8; empty when the resource is missing.
    static juce::String noticesText();

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Overlay)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
};

// Adds "Third-party notices…", which opens the overlay while it still exists.
void addMenuItem (juce::PopupMenu& menu, Overlay& overlay);

} // namespace kelderwick::keldnotices
