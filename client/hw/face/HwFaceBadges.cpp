/*
 * Paints the decorative badges of a faceplate and the learn-mode rings around its controls.
 * paintBadge sends vertical text and emblems to their own painters; every other kind becomes a
 * column of Items (a wordmark image, a line of text, or a name-and-tagline pair) whose heights and
 * gaps are summed, placed by the badge's vertical alignment and drawn top to bottom by drawItem.
 * Any badge field given as a negative number falls back to a per-kind default through ownOr. The
 * three brand functions fetch images by file name through brandImage.
 */
#include "HwFaceplate.h"

namespace kelderwick::hw
{

namespace
{
    // A negative badge field means "not set", so 0.0 is a real value and is kept; -1 gives the
    // fallback.
    float ownOr (float own, float fallback)
    {
        return own >= 0.0f ? own : fallback;
    }

    // Any align value other than "center" or "right", including an empty one, lays the badge out
    // from the left.
    juce::Justification horizontalOf (const FaceLayout::Badge& badge)
    {
        if (badge.align == "center")
            return juce::Justification::horizontallyCentred;
        if (badge.align == "right")
            return juce::Justification::right;
        return juce::Justification::left;
    }

    // Ink with perceived brightness under 0.5 gets the black wordmark and lighter ink gets the
    // white one, so the image matches the badge's ink.
    juce::Image wordmarkFor (juce::Colour ink)
    {
        return ink.getPerceivedBrightness() < 0.5f ? brandWordmarkInk() : brandWordmark();
    }

    // One row of a badge's column.
    struct Item
    {
        // image draws the wordmark, text draws one fitted line, and pair draws the model name
        // followed by a smaller second string on the same row.
        enum class Type
        {
            image,
            text,
            pair
        };

        Type type = Type::text;
        // height is both the row height and the base for the font size; gap is the space stacked
        // above the row before it is drawn.
        float height = 0.0f, gap = 0.0f;
        juce::String text, second;
        bool bold = true;
        float kerning = 0.0f, opacity = 1.0f;
    };

    // Draws one Item into its row, honouring the badge's left, centre or right alignment; vertical
    // placement within the row is always centred.
    void drawItem (juce::Graphics& g, const Item& item, juce::Rectangle<float> row, juce::Justification horizontal,
                   juce::Colour ink, const Theme& theme)
    {
        if (item.type == Item::Type::image)
        {
            const auto image = wordmarkFor (ink);
            // A missing image leaves the row empty but its height still counts, so the rows below
            // keep their places.
            if (! image.isValid())
                return;
            const auto aspect = (float) image.getWidth() / (float) image.getHeight();
            // Width follows the item height and the image's aspect, but never exceeds the row;
            // e.g. height 13 and aspect 4 gives 52, and in a 40-wide row w becomes 40 and h 10.
            auto w = juce::jmin (item.height * aspect, row.getWidth());
            auto h = w / aspect;
            auto x = row.getX();
            if (horizontal.testFlags (juce::Justification::horizontallyCentred))
                x = row.getCentreX() - w / 2.0f;
            else if (horizontal.testFlags (juce::Justification::right))
                x = row.getRight() - w;
            // Opacity is reset right after the draw so later fills are not faded.
            g.setOpacity (item.opacity);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (image, { x, row.getCentreY() - h / 2.0f, w, h }, juce::RectanglePlacement::stretchToFit);
            g.setOpacity (1.0f);
            return;
        }

        // Text is laid out in a box 2 px taller on each side than its row, because the font size
        // is 1.3 times the row height.
        const auto box = row.withY (row.getY() - 2.0f).withHeight (row.getHeight() + 4.0f);
        const auto font = theme.font (1.3f * item.height, item.bold).withExtraKerningFactor (item.kerning);
        g.setColour (ink.withMultipliedAlpha (item.opacity));

        if (item.type == Item::Type::pair)
        {
            const auto secondFont =
                theme.font (0.82f * 1.3f * item.height, false).withExtraKerningFactor (item.kerning);
            const auto space = 0.7f * item.height;
            const auto w1 = font.getStringWidthFloat (item.text), w2 = secondFont.getStringWidthFloat (item.second);
            // When name, gap and second string together are wider than the box, total is capped at
            // the box width and squeeze shrinks all three in proportion; e.g. 60 + 7 + 40 = 107 in
            // a 90-wide box gives squeeze 0.84.
            const auto total = juce::jmin (w1 + space + w2, box.getWidth());
            auto x = box.getX();
            if (horizontal.testFlags (juce::Justification::horizontallyCentred))
                x = box.getCentreX() - total / 2.0f;
            else if (horizontal.testFlags (juce::Justification::right))
                x = box.getRight() - total;
            const auto squeeze = total / (w1 + space + w2);
            g.setFont (font);
            g.drawFittedText (item.text,
                              juce::Rectangle<float> (x, box.getY(), w1 * squeeze, box.getHeight()).toNearestInt(),
                              juce::Justification::centredLeft, 1, 0.6f);
            g.setFont (secondFont);
            // The second string starts after the squeezed name and gap; its box gets one extra
            // pixel so rounding does not cut its last glyph.
            const auto x2 = x + (w1 + space) * squeeze;
            g.drawFittedText (
                item.second,
                juce::Rectangle<float> (x2, box.getY(), w2 * squeeze + 1.0f, box.getHeight()).toNearestInt(),
                juce::Justification::centredLeft, 1, 0.6f);
            return;
        }

        g.setFont (font);
        // The final 0.6 lets drawFittedText narrow the text to 60% width before it starts
        // truncating.
        g.drawFittedText (item.text, box.toNearestInt(),
                          juce::Justification (horizontal.getFlags() | juce::Justification::verticallyCentred), 1,
                          0.6f);
    }

    void paintVerticalText (juce::Graphics& g, const FaceLayout::Badge& badge, juce::Rectangle<float> rect,
                            const Theme& theme, const juce::String& model, const juce::String& kindName)
    {
        // Shows the model name unless the badge asks for "desc", which uses its own textValue or,
        // when that is empty, the kind name.
        auto text = model;
        if (badge.text == "desc")
            text = badge.textValue.isNotEmpty() ? badge.textValue : kindName;
        // Size is capped at 26 before the 1.3 font factor, so narrow and very wide strips alike
        // get a readable size.
        const auto size = 1.3f * juce::jmin (ownOr (badge.textFrac, 0.42f) * rect.getWidth(), 26.0f);
        g.saveState();
        // "up" turns the text a quarter turn anticlockwise; any other direction turns it
        // clockwise, both about the rect's centre.
        const auto turn = juce::MathConstants<float>::halfPi * (badge.direction == "up" ? -1.0f : 1.0f);
        g.addTransform (juce::AffineTransform::rotation (turn, rect.getCentreX(), rect.getCentreY()));
        // Width and height are swapped so that, after the rotation, the text runs along the rect's
        // long side.
        const auto box = juce::Rectangle<float> (rect.getHeight(), rect.getWidth()).withCentre (rect.getCentre());
        g.setColour (badge.ink.withMultipliedAlpha (ownOr (badge.opacity, 0.9f)));
        g.setFont (theme.font (size, true).withExtraKerningFactor (ownOr (badge.spacing, 0.18f)));
        g.drawFittedText (text.toUpperCase(), box.toNearestInt(), juce::Justification::centred, 1, 0.6f);
        // restoreState drops the rotation, so later badges are painted unturned.
        g.restoreState();
    }

    void paintEmblem (juce::Graphics& g, juce::Rectangle<float> rect)
    {
        // The emblem is a square of the rect's shorter side, centred, so it stays square in any
        // rect.
        const auto side = juce::jmin (rect.getWidth(), rect.getHeight());
        const auto square = juce::Rectangle<float> (side, side).withCentre (rect.getCentre());
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF1B1C1F), square.getY(),
                                                           juce::Colour (0xFF0B0C0D), square.getBottom()));
        g.fillRoundedRectangle (square, 4.0f);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.fillRect (square.getX() + 3.0f, square.getY() + 1.0f, square.getWidth() - 6.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawRoundedRectangle (square, 4.0f, 1.0f);
        const auto mark = brandMark();
        if (mark.isValid())
        {
            // The mark is scaled to 72% of the square's side, keeping its own aspect, and centred
            // on the square.
            const auto w = 0.72f * side;
            const auto h = w * (float) mark.getHeight() / (float) mark.getWidth();
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (mark, juce::Rectangle<float> (w, h).withCentre (square.getCentre()),
                         juce::RectanglePlacement::stretchToFit);
        }
    }
} // namespace

juce::Image brandWordmark()
{
    return brandImage ("kelderwick-wordmark-white.png");
}
juce::Image brandWordmarkInk()
{
    return brandImage ("kelderwick-wordmark-black.png");
}
juce::Image brandMark()
{
    return brandImage ("kelderwick-mark.png");
}

// vtext and emblem badges return early; for the other kinds, a kind this function does not
// recognise leaves the column empty and nothing is drawn.
void paintBadge (juce::Graphics& g, const FaceLayout::Badge& badge, juce::Rectangle<float> rect, const Theme& theme,
                 const juce::String& model, const juce::String& kindName)
{
    if (badge.kind == "vtext")
        return paintVerticalText (g, badge, rect, theme, model, kindName);
    if (badge.kind == "emblem")
        return paintEmblem (g, rect);

    const auto H = rect.getHeight();
    // "auto" shows the tagline only when the badge is at least 28 px tall; "true" always shows it
    // and anything else hides it.
    const auto taglineShown = badge.tagline == "true" || (badge.tagline == "auto" && H >= 28.0f);
    const auto taglineText = (badge.taglineText.isNotEmpty() ? badge.taglineText : kindName).toUpperCase();

    std::vector<Item> items;
    auto addName = [&] (float defaultFraction, float gap)
    {
        Item name;
        // Name height is its fraction of H capped at 26; a shown tagline is 0.36 of that, never
        // under 5.6, with a gap of 0.7 of its own height above it.
        name.height = juce::jmin (ownOr (badge.nameFrac, defaultFraction) * H, 26.0f);
        name.gap = gap;
        name.text = model.toUpperCase();
        name.kerning = ownOr (badge.spacing, 0.08f);
        name.opacity = ownOr (badge.opacity, 0.9f);
        items.push_back (name);
        if (taglineShown)
        {
            Item tagline;
            tagline.height = juce::jmax (0.36f * name.height, 5.6f);
            tagline.gap = 0.7f * tagline.height;
            tagline.text = taglineText;
            tagline.bold = false;
            tagline.kerning = 0.32f;
            tagline.opacity = 0.85f * name.opacity;
            items.push_back (tagline);
        }
    };
    auto addWordmark = [&] (float defaultFraction)
    {
        Item mark;
        mark.type = Item::Type::image;
        mark.height = juce::jmin (ownOr (badge.wordmarkFrac, defaultFraction) * H, 13.0f);
        mark.opacity = ownOr (badge.opacity, 0.86f);
        items.push_back (mark);
    };

    if (badge.kind == "wordmark")
        addWordmark (0.6f);
    else if (badge.kind == "nameplate")
    {
        // Worked case at H = 40 with defaults and an auto tagline: wordmark 6.4, gap 4.4 then name
        // 12, gap 3.92 then tagline 5.6, total 32.32, so centring starts the column 3.84 below the
        // top.
        addWordmark (0.16f);
        addName (0.3f, 0.11f * H);
    }
    else if (badge.kind == "name")
        addName (taglineShown ? 0.34f : 0.8f, 0.0f);
    else if (badge.kind == "text")
    {
        Item text;
        text.height = juce::jmin (ownOr (badge.textFrac, 0.42f) * H, 26.0f);
        text.text = badge.text;
        text.kerning = ownOr (badge.spacing, 0.12f);
        text.opacity = ownOr (badge.opacity, 0.92f);
        items.push_back (text);
    }
    else if (badge.kind == "desc")
    {
        Item desc;
        desc.height = juce::jmin (ownOr (badge.descFrac, 0.42f) * H, 9.0f);
        desc.text = kindName.toUpperCase();
        desc.bold = false;
        desc.kerning = ownOr (badge.spacing, 0.24f);
        desc.opacity = ownOr (badge.opacity, 0.9f);
        items.push_back (desc);
    }
    else if (badge.kind == "inline")
    {
        Item pair;
        pair.type = Item::Type::pair;
        pair.height = juce::jmin (ownOr (badge.nameFrac, 0.55f) * H, 26.0f);
        pair.text = model.toUpperCase();
        pair.second = taglineText;
        pair.kerning = ownOr (badge.spacing, 0.14f);
        pair.opacity = ownOr (badge.opacity, 0.92f);
        items.push_back (pair);
    }

    // Each row's gap sits above it, so total covers the gaps before every row, including the
    // first.
    auto total = 0.0f;
    for (const auto& item : items)
        total += item.gap + item.height;

    // Centred by default; "top" starts at the rect's top and "bottom" leaves a 2 px margin under
    // the last row.
    auto y = rect.getY() + (H - total) / 2.0f;
    if (badge.valign == "top")
        y = rect.getY();
    else if (badge.valign == "bottom")
        y = rect.getBottom() - 2.0f - total;

    const auto horizontal = horizontalOf (badge);
    for (const auto& item : items)
    {
        y += item.gap;
        drawItem (g, item, { rect.getX(), y, rect.getWidth(), item.height }, horizontal, badge.ink, theme);
        y += item.height;
    }
}

// Marks each parameter-bound control while learning: the armed control gets a pulsing double ring
// and, in learn mode, every other one a dashed ring.
void paintLearnMarks (juce::Graphics& g, const std::vector<std::unique_ptr<FaceControl>>& controls,
                      const FaceHost& host, const Theme& theme)
{
    const auto armed = host.armedParam();
    const auto learnMode = host.isLearnMode();
    if (armed.isEmpty() && ! learnMode)
        return;

    // pulse swings between 0.5 and 1.0 with a period of about 1.05 s of wall-clock time, so it
    // only animates when this is painted repeatedly.
    const auto pulse = (float) (0.75 + 0.25 * std::sin (0.006 * juce::Time::getMillisecondCounterHiRes()));
    for (const auto& control : controls)
    {
        // Controls without a parameter cannot be learned and get no mark.
        if (control->parameter == nullptr)
            continue;
        // Rings sit 5 px outside the control's bounds so they do not cover its art.
        const auto ring = control->getBounds().toFloat().expanded (5.0f);
        if (armed.isNotEmpty() && armed == control->parameter->getParameterID())
        {
            // A wide faint 7 px stroke under a bright 2 px stroke, both scaled by pulse, give the
            // armed ring a glow.
            g.setColour (theme.learn.withAlpha (0.25f * pulse));
            g.drawEllipse (ring, 7.0f);
            g.setColour (theme.learn.withAlpha (0.95f * pulse));
            g.drawEllipse (ring, 2.0f);
        }
        else if (learnMode)
        {
            juce::Path ellipse, dashed;
            ellipse.addEllipse (ring);
            // Dashes of 5 px with 4 px gaps, stroked 1.5 px wide and filled as a path.
            const float dashes[] = { 5.0f, 4.0f };
            juce::PathStrokeType (1.5f).createDashedStroke (dashed, ellipse, dashes, 2);
            g.setColour (theme.learn.withAlpha (0.7f));
            g.fillPath (dashed);
        }
    }
}

} // namespace kelderwick::hw
