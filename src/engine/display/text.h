#pragma once

#include <memory>
#include <string>

#include "engine/display/display_object.h"
#include "engine/render/text_atlas.h"
#include "engine/render/texture.h"

namespace engine {

class FontLibrary;

enum class TextAlign { left, center, right };

struct TextOptions {
    std::string text{};
    std::string font{};  // see FontLibrary; empty: the default font
    float fontSize = 24;
    float wrapWidth = 0;  // > 0: lines wrap at this width, and the box is this wide
    TextAlign align = TextAlign::left;
    float x = 0, y = 0;
};

// Text rendered with SDL_ttf. The picture is made once per change of text, font, size, wrap
// width or alignment and reused every frame; colour and opacity change without re-rendering.
// width and height follow the rendered text (setting them stretches it).
class Text : public DisplayObject {
  public:
    Text(std::shared_ptr<FontLibrary> fonts, const TextOptions& options);

    Color fillColor{1, 1, 1, 1};
    void setFillColor(Color c) { fillColor = c; }

    void setText(const std::string& text);
    const std::string& text() const { return options_.text; }
    void setFont(const std::string& font, float size);
    void setFontSize(float size);
    float fontSize() const { return options_.fontSize; }
    void setWrapWidth(float w);
    void setAlign(TextAlign align);
    const TextOptions& options() const { return options_; }

    // Embossed text: a highlight copy below-right and a shadow copy above-left.
    bool embossed = false;
    Color embossHighlight{1, 1, 1, 1};
    Color embossShadow{0, 0, 0, 1};
    void setEmbossColor(Color highlight, Color shadow) {
        embossHighlight = highlight;
        embossShadow = shadow;
    }

    void draw(RenderContext& context) const override;

  protected:
    // The rendered picture as drawn this frame (from the text atlas when it fits, else from a
    // texture of its own) and where it goes in local coordinates. False when there is nothing to
    // draw. For texts that draw the same picture their own way (a colour fade, say).
    bool picture(RenderContext& context, ImageFrame& frame, RectF& box) const;

  private:
    void layout();

    std::shared_ptr<FontLibrary> fonts_;
    TextOptions options_;
    SurfacePtr surface_;                        // white text on transparent
    mutable std::shared_ptr<Texture> texture_;  // own texture, for a picture too big for the atlas
    mutable TextAtlas::Slot slot_;              // its place in the shared text atlas
    float textW_ = 0, textH_ = 0;
};

}  // namespace engine
