/*
 * Renders a string to a surface when its content or style changes, and draws that surface on later
 * frames. layout() makes the surface and measures the object without needing a render context.
 * picture() runs at draw time: it finds the surface a place in the shared text atlas or a texture
 * of its own, and computes the target box. Any new setter that alters the glyphs has to end in
 * layout(), or the old surface stays on screen.
 */
#include "engine/display/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/render/render_context.h"
#include "engine/render/texture_cache.h"
#include "engine/text/fonts.h"
#include "engine/text/text_render.h"

namespace engine {

Text::Text(std::shared_ptr<FontLibrary> fonts, const TextOptions& options)
    : fonts_(std::move(fonts)), options_(options) {
    x = options.x;
    y = options.y;
    layout();
}

void Text::setText(const std::string& text) {
    // Setting the same string again costs only a comparison, and keeps a width or height that was
    // set by hand, which layout() would overwrite.
    if (text == options_.text) return;
    options_.text = text;
    layout();
}

void Text::setFont(const std::string& font, float size) {
    options_.font = font;
    options_.fontSize = size;
    layout();
}

void Text::setFontSize(float size) {
    if (size == options_.fontSize) return;
    options_.fontSize = size;
    layout();
}

void Text::setWrapWidth(float w) {
    options_.wrapWidth = w;
    layout();
}

void Text::setAlign(TextAlign align) {
    options_.align = align;
    layout();
}

void Text::layout() {
    // The texture and atlas slot belong to the old surface; picture() reuses texture_ while it is
    // set, so keeping it could show the old text.
    texture_.reset();
    slot_ = {};
    surface_.reset();
    textW_ = textH_ = 0;
    TTF_Font* font =
        fonts_ ? fonts_->font(options_.font, static_cast<int>(std::lround(options_.fontSize)))
               : nullptr;
    if (font) {
        const int wrap = options_.wrapWidth > 0 ? static_cast<int>(options_.wrapWidth) : 0;
        if (!options_.text.empty())
            surface_ = renderText(*fonts_, options_.font,
                                  static_cast<int>(std::lround(options_.fontSize)), options_.text,
                                  wrap, options_.align);
        if (surface_) {
            textW_ = static_cast<float>(surface_->w);
            textH_ = static_cast<float>(surface_->h);
        } else {
            // With a font but no surface, as for empty text, the object keeps the height of one
            // line.
            textH_ = static_cast<float>(TTF_FontLineSkip(font));
        }
    }
    width = options_.wrapWidth > 0 ? options_.wrapWidth : textW_;
    height = textH_;
}

bool Text::picture(RenderContext& context, ImageFrame& frame, RectF& box) const {
    if (!surface_) return false;
    frame = {};
    // The atlas is tried at every draw; the text's own texture is made only when that fails, then
    // kept until the next layout().
    if (context.textures().textAtlas().place(context, surface_.get(), slot_)) {
        frame.texture = context.textures().textAtlas().texture();
        frame.srcX = slot_.x;
        frame.srcY = slot_.y;
    } else {
        if (!texture_) texture_ = context.makeTexture(surface_.get());
        if (!texture_) return false;
        frame.texture = texture_;
    }
    frame.srcW = surface_->w;
    frame.srcH = surface_->h;
    frame.sourceW = frame.trimW = static_cast<float>(frame.srcW);
    frame.sourceH = frame.trimH = static_cast<float>(frame.srcH);
    const RectF bounds = localBounds();
    // Set width/height stretch the text; within a wider wrap box the lines follow the alignment.
    const float natW = options_.wrapWidth > 0 ? options_.wrapWidth : textW_;
    const float kx = natW > 0 ? bounds.w / natW : 1, ky = textH_ > 0 ? bounds.h / textH_ : 1;
    float left = bounds.x;
    // Free width beside the lines, after stretching. Wrap width 200, text 120 wide and width set
    // to 400 give kx 2 and slack 160, so centred text moves right by 80 and is drawn 240 wide.
    const float slack = (natW - textW_) * kx;
    if (options_.align == TextAlign::center) left += slack / 2;
    if (options_.align == TextAlign::right) left += slack;
    box = {left, bounds.y, textW_ * kx, textH_ * ky};
    return true;
}

void Text::draw(RenderContext& context) const {
    ImageFrame frame;
    RectF dst;
    if (!picture(context, frame, dst)) return;
    if (embossed) {
        // The offset is 1 unit up to font size 40 and then grows with it: size 60 gives 1.5.
        const float d = std::max(1.0f, options_.fontSize / 40.0f);
        context.drawImage(frame, {dst.x + d, dst.y + d, dst.w, dst.h}, embossHighlight, blendMode,
                          {});
        context.drawImage(frame, {dst.x - d, dst.y - d, dst.w, dst.h}, embossShadow, blendMode, {});
    }
    // Drawn last, so the highlight and shadow copies show only where they stick out from under the
    // text.
    context.drawImage(frame, dst, fillColor, blendMode, {});
}

}  // namespace engine
