/*
 * Builds display objects and hangs them in a tree under one stage. The factories share a pattern:
 * make the object, set its geometry, insert it into the given parent, or into the stage when the
 * parent is null, and return it for further changes. Pictures come from the texture cache passed
 * in and texts use the shared font library, while sprite sheets are cached here until dropUnused
 * finds them idle. The bottom inset is kept here as well, and listeners hear of its changes.
 */
#include "engine/display/display.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/texture_cache.h"
#include "engine/text/fonts.h"

namespace engine {

Display::Display(TextureCache& textures, std::shared_ptr<FontLibrary> fonts)
    : textures_(textures), fonts_(std::move(fonts)), stage_(std::make_shared<Group>()) {
    stage_->name = "stage";
}

void Display::setBottomInset(float units) {
    // Clamping comes before the comparison, so values beyond the limit count as equal: 1400 is
    // stored as 1280, and a following 1500 returns without calling anyone.
    units = std::clamp(units, 0.0f, kContentHeight);
    if (units == bottomInset_) return;
    // Stored before the walk, so a listener that calls safeBottom() already gets the new value.
    bottomInset_ = units;
    insetListeners_.walk([](const std::function<void()>& listener) {
        listener();
        // False keeps the walk going; true would stop it before the remaining listeners.
        return false;
    });
}

// The lowest content y clear of the inset: with 300 units covered, 1280 - 300 = 980.
float Display::safeBottom() const {
    return kContentHeight - bottomInset_;
}

Display::~Display() {
    // Children first, so nothing outlives the caches it drew from.
    stage_->removeAll();
}

namespace {
// Inserts the object and hands back the same pointer with its concrete type, so a factory can end
// in one expression.
template <typename T>
std::shared_ptr<T> place(Group& parent, std::shared_ptr<T> object) {
    parent.insert(object);
    return object;
}
}  // namespace

std::shared_ptr<Group> Display::newGroup(Group* parent) {
    return place(parent ? *parent : *stage_, std::make_shared<Group>());
}

std::shared_ptr<Container> Display::newContainer(Group* parent, float w, float h) {
    auto c = std::make_shared<Container>();
    c->width = w;
    c->height = h;
    // Anchors are set to 0 explicitly here; the other factories leave them as their class has
    // them.
    c->anchorX = c->anchorY = 0;
    return place(parent ? *parent : *stage_, c);
}

std::shared_ptr<Image> Display::newImage(Group* parent, const std::string& path, float px,
                                         float py) {
    auto image = std::make_shared<Image>(textures_.picture(path));
    image->x = px;
    image->y = py;
    return place(parent ? *parent : *stage_, image);
}

std::shared_ptr<Image> Display::newImageRect(Group* parent, const std::string& path, float w,
                                             float h) {
    // The image is already in the tree when its size is replaced.
    auto image = newImage(parent, path);
    image->width = w;
    image->height = h;
    return image;
}

std::shared_ptr<Image> Display::newImage(Group* parent, const std::shared_ptr<SpriteSheet>& sheet,
                                         int frameIndex) {
    return place(parent ? *parent : *stage_, std::make_shared<Image>(sheet, frameIndex));
}

std::shared_ptr<Image> Display::newImage(Group* parent, const std::shared_ptr<SpriteSheet>& sheet,
                                         const std::string& frameName) {
    // 0 stands for no frame. An unknown name is reported and leaves it at 0, while a null sheet
    // does so without a report.
    int index = 0;
    if (sheet) {
        if (auto i = sheet->frameIndex(frameName)) {
            index = *i;
        } else {
            textures_.reportMissing("missing sprite frame \"" + frameName + "\" in",
                                    sheet->imagePath().string());
        }
    }
    // Without a usable frame the caller still gets an image, made from an empty frame and placed
    // in the tree, so the result needs no null check.
    auto image =
        index > 0 ? std::make_shared<Image>(sheet, index) : std::make_shared<Image>(ImageFrame{});
    return place(parent ? *parent : *stage_, image);
}

std::shared_ptr<Image> Display::newImageRect(Group* parent,
                                             const std::shared_ptr<SpriteSheet>& sheet,
                                             int frameIndex, float w, float h) {
    auto image = newImage(parent, sheet, frameIndex);
    image->width = w;
    image->height = h;
    return image;
}

std::shared_ptr<Rectangle> Display::newRect(Group* parent, float px, float py, float w, float h) {
    auto r = std::make_shared<Rectangle>();
    r->setPosition(px, py);
    r->width = w;
    r->height = h;
    return place(parent ? *parent : *stage_, r);
}

std::shared_ptr<RoundedRectangle> Display::newRoundedRect(Group* parent, float px, float py,
                                                          float w, float h, float cornerRadius) {
    auto r = std::make_shared<RoundedRectangle>();
    r->setPosition(px, py);
    r->width = w;
    r->height = h;
    r->cornerRadius = cornerRadius;
    return place(parent ? *parent : *stage_, r);
}

std::shared_ptr<Circle> Display::newCircle(Group* parent, float px, float py, float radius) {
    auto c = std::make_shared<Circle>();
    c->setPosition(px, py);
    c->setRadius(radius);
    return place(parent ? *parent : *stage_, c);
}

std::shared_ptr<Polyline> Display::newLine(Group* parent, const std::vector<Vec2>& points) {
    auto line = std::make_shared<Polyline>();
    if (!points.empty()) {
        // The first point becomes the line's position and all points are stored relative to it.
        // Points (100, 200) and (130, 240) give position (100, 200) with vertices (0, 0) and (30,
        // 40). An empty list still yields a line in the tree, without vertices.
        line->setPosition(points[0].x, points[0].y);
        for (const Vec2& p : points) line->append(p.x - points[0].x, p.y - points[0].y);
    }
    return place(parent ? *parent : *stage_, line);
}

std::shared_ptr<Text> Display::newText(Group* parent, const TextOptions& options) {
    return place(parent ? *parent : *stage_, std::make_shared<Text>(fonts_, options));
}

std::shared_ptr<Text> Display::newEmbossedText(Group* parent, const TextOptions& options) {
    auto text = newText(parent, options);
    text->embossed = true;
    return text;
}

std::shared_ptr<SpriteSheet> Display::loadSpriteSheet(const std::string& jsonPath,
                                                      const std::string& imagePath) {
    // Both paths form the key, so one JSON file used with two images gives two separate sheets.
    const std::string key = jsonPath + "|" + imagePath;
    if (auto it = sheets_.find(key); it != sheets_.end()) return it->second;
    auto sheet = SpriteSheet::load(textures_, jsonPath, imagePath);
    // The result is stored even if it is null, so a repeated request for the same pair returns
    // null without another load.
    sheets_[key] = sheet;
    return sheet;
}

void Display::dropUnused() {
    for (auto it = sheets_.begin(); it != sheets_.end();) {
        // A count of 1 means that only this map still holds the sheet. Null entries fail the first
        // test and stay, which keeps failed loads remembered.
        if (it->second && it->second.use_count() == 1)
            it = sheets_.erase(it);
        else
            ++it;
    }
    // Textures come after the sheets, so a picture held only by a sheet erased above can go in the
    // same call.
    textures_.dropUnused();
}

}  // namespace engine
