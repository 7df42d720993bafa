#include "engine/display/image.h"

#include "engine/display/sprite_sheet.h"
#include "engine/render/render_context.h"

namespace engine {

namespace {
// A missing picture still needs a size to show its placeholder.
constexpr float kPlaceholderSize = 64;
}  // namespace

Image::Image(ImageFrame frame) : frame_(std::move(frame)) {
    width = frame_.missing() ? kPlaceholderSize : frame_.sourceW;
    height = frame_.missing() ? kPlaceholderSize : frame_.sourceH;
}

Image::Image(std::shared_ptr<SpriteSheet> sheet, int frameIndex)
    : Image(sheet ? sheet->frame(frameIndex) : ImageFrame{}) {
    sheet_ = std::move(sheet);
    frameIndex_ = frameIndex;
}

void Image::setFrame(int index) {
    if (!sheet_) return;
    // The current scale carries over: a source 100 wide shown at 50 gives 0.5, so a new frame 60
    // wide is shown at 30. A missing frame leaves width and height as they are.
    const float kx = frame_.sourceW > 0 ? width / frame_.sourceW : 1;
    const float ky = frame_.sourceH > 0 ? height / frame_.sourceH : 1;
    frame_ = sheet_->frame(index);
    frameIndex_ = index;
    if (!frame_.missing()) {
        width = frame_.sourceW * kx;
        height = frame_.sourceH * ky;
    }
}

bool Image::drawsOpaqueBox() const {
    // A whole opaque picture drawn untinted (a trimmed frame leaves part of its box empty).
    return frame_.texture && !frame_.atlased && frame_.texture->opaque() && fillColor.a >= 1.0f &&
           filter.kind == FilterKind::none && frame_.trimX == 0 && frame_.trimY == 0 &&
           frame_.trimW >= frame_.sourceW && frame_.trimH >= frame_.sourceH;
}

void Image::draw(RenderContext& context) const {
    context.drawImage(frame_, localBounds(), fillColor, blendMode, filter);
}

}  // namespace engine
