#pragma once

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace kelderwick::shots
{

// Writes the picture as PNG and says where, so a run lists what it made.
inline void save (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    std::cout << file.getFullPathName() << " " << image.getWidth() << "x" << image.getHeight() << "\n";
}

} // namespace kelderwick::shots
