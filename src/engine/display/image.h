#pragma once

#include <memory>

#include "engine/display/display_object.h"
#include "engine/render/texture.h"

namespace engine {

class SpriteSheet;

// A picture from a file or a sprite-sheet frame, drawn over width x height (its untrimmed size
// unless set otherwise). A missing picture or frame draws a visible placeholder.
class Image : public DisplayObject {
  public:
    explicit Image(ImageFrame frame);
    Image(std::shared_ptr<SpriteSheet> sheet, int frameIndex);

    Color fillColor{1, 1, 1, 1};  // tint
    void setFillColor(Color c) { fillColor = c; }

    const ImageFrame& frame() const { return frame_; }
    bool missing() const { return frame_.missing(); }
    // For sheet images: shows another frame, keeping the scale of width/height to source size.
    void setFrame(int frameIndex);
    int frameIndex() const { return frameIndex_; }
    const std::shared_ptr<SpriteSheet>& sheet() const { return sheet_; }

    void draw(RenderContext& context) const override;
    bool drawsOpaqueBox() const override;

  private:
    ImageFrame frame_;
    std::shared_ptr<SpriteSheet> sheet_;
    int frameIndex_ = 0;
};

}  // namespace engine
