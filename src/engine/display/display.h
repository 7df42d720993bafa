#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/connection.h"
#include "engine/display/display_object.h"
#include "engine/display/group.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/display/sprite_sheet.h"
#include "engine/display/text.h"

namespace engine {

class TextureCache;
class FontLibrary;

// Makes display objects and keeps the stage (the root of the tree) and the picture and font
// caches. Every new* call inserts the object into parent, or into the stage when parent is
// null, on top of its siblings. Paths are relative to the resource directory.
class Display {
  public:
    Display(TextureCache& textures, std::shared_ptr<FontLibrary> fonts);
    ~Display();

    Group& stage() { return *stage_; }
    const std::shared_ptr<Group>& stagePtr() const { return stage_; }

    std::shared_ptr<Group> newGroup(Group* parent = nullptr);
    // A clipping container of w x h; its children are placed from its top-left corner when its
    // anchors are 0/0 (the default here), from its centre with anchors 0.5/0.5.
    std::shared_ptr<Container> newContainer(Group* parent, float w, float h);

    // A picture at its own size, centred on (x, y).
    std::shared_ptr<Image> newImage(Group* parent, const std::string& path, float x = 0,
                                    float y = 0);
    // A picture drawn at w x h.
    std::shared_ptr<Image> newImageRect(Group* parent, const std::string& path, float w, float h);
    // A sprite-sheet frame by number (1-based) or by name, at its untrimmed size.
    std::shared_ptr<Image> newImage(Group* parent, const std::shared_ptr<SpriteSheet>& sheet,
                                    int frameIndex);
    std::shared_ptr<Image> newImage(Group* parent, const std::shared_ptr<SpriteSheet>& sheet,
                                    const std::string& frameName);
    std::shared_ptr<Image> newImageRect(Group* parent, const std::shared_ptr<SpriteSheet>& sheet,
                                        int frameIndex, float w, float h);

    // Shapes centred on (x, y) (change the anchors to place them otherwise).
    std::shared_ptr<Rectangle> newRect(Group* parent, float x, float y, float w, float h);
    std::shared_ptr<RoundedRectangle> newRoundedRect(Group* parent, float x, float y, float w,
                                                     float h, float cornerRadius);
    std::shared_ptr<Circle> newCircle(Group* parent, float x, float y, float radius);
    // A line through content points; the object stands at the first point and keeps the others
    // relative to it.
    std::shared_ptr<Polyline> newLine(Group* parent, const std::vector<Vec2>& points);

    std::shared_ptr<Text> newText(Group* parent, const TextOptions& options);
    std::shared_ptr<Text> newEmbossedText(Group* parent, const TextOptions& options);

    // Sheets are cached per table path.
    std::shared_ptr<SpriteSheet> loadSpriteSheet(const std::string& jsonPath,
                                                 const std::string& imagePath = {});

    TextureCache& textures() { return textures_; }
    // Forgets sheets and pictures that only the caches still hold (a gone scene's art).
    void dropUnused();
    FontLibrary& fonts() { return *fonts_; }

    // The strip along the bottom edge that the platform covers now (a banner ad), in content
    // units. Nothing written or touchable should sit below safeBottom(); screens that have
    // something there move it up while the strip is covered and listen for changes.
    void setBottomInset(float units);
    float bottomInset() const { return bottomInset_; }
    float safeBottom() const;
    Connection onInsetChanged(std::function<void()> listener) {
        return insetListeners_.add(std::move(listener));
    }
    const std::shared_ptr<FontLibrary>& fontsPtr() const { return fonts_; }

    // Inserts an object made elsewhere (a custom object, particles) into parent or the stage.
    template <typename T>
    std::shared_ptr<T> adopt(Group* parent, std::shared_ptr<T> object) {
        (parent ? *parent : *stage_).insert(object);
        return object;
    }

  private:
    TextureCache& textures_;
    std::shared_ptr<FontLibrary> fonts_;
    std::shared_ptr<Group> stage_;
    std::map<std::string, std::shared_ptr<SpriteSheet>> sheets_;
    float bottomInset_ = 0;
    ListenerList<std::function<void()>> insetListeners_;
};

}  // namespace engine
