/*
 * Shows an offer for another app, read from the promoteApps entry of the stored machine
 * configuration. Creation checks the package name, then builds one of two layouts: a tappable
 * picture with a close mark, or a text box with two buttons. Both lead to launchAppStore or close,
 * and done_ lets only the first of these act. A package name or picture that can't be used ends in
 * hideSoon, which sets the same flag and removes the overlay after a short wait.
 */
#include "game/scenes/adPromote.h"

#include <algorithm>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/display/group.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/ui/kit.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/promoteapps.h"
#include "game/utilities/save_policy.h"

namespace game::scenes::adpromote {

namespace {

constexpr float kW = engine::kContentWidth, kH = engine::kContentHeight;
constexpr float kCloseRadius = 24;

// A missing key and a value that is not a string both give an empty string, so callers test for
// empty only.
std::string member(const records::Json& config, const char* key) {
    const auto it = config.find(key);
    return it != config.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The index is zero-based: font(1) is the second entry of the list. An index past the end gives an
// empty name instead of reading out of range.
std::string font(size_t index) {
    const auto& fonts = globals().fonts;
    return index < fonts.size() ? fonts[index] : std::string();
}

}  // namespace

void AdPromoteScene::create(const engine::SceneParams&) {
    engine::Display& d = app().display();
    // The machine goes as quiet as under the other panels, so the offer is the one thing to read.
    kit::dimmer(d, &view());

    // Stays an empty object when machineConfig or promoteApps is missing or not an object, so the
    // lookups below simply find nothing.
    records::Json config = records::Json::object();
    if (const auto* machine = globals().storeTable.other("machineConfig");
        machine && machine->is_object())
        if (const auto it = machine->find("promoteApps"); it != machine->end() && it->is_object())
            config = *it;
    packageID_ = member(config, "packageID");
    // The offer comes from a restored record: only a package name reaches the store.
    if (!promoteapps::validPackageName(packageID_)) {
        utility::print("house ad: no usable packageID");
        // launchAppStore and close both return early on an empty packageID_, so a rejected name
        // can be neither accepted nor recorded as closed.
        packageID_.clear();
        hideSoon();
        return;
    }
    const auto image = config.find("image");
    // Only a JSON boolean true counts; a string or number here selects the text layout, as does an
    // empty filename. Once a filename is given, a picture that fails to load hides the overlay and
    // does not fall back to text.
    const bool isImage = image != config.end() && image->is_boolean() && image->get<bool>();
    const std::string filename = member(config, "filename");
    if (isImage && !filename.empty()) {
        buildPicture(filename);
    } else {
        const std::string text = member(config, "popupText");
        buildText(text.empty() ? kDefaultText : text);
    }
}

void AdPromoteScene::buildPicture(const std::string& filename) {
    engine::Display& d = app().display();
    const auto path = promoteapps::documentsPicture(globals().documentsDirectory, filename);
    if (!path || !std::filesystem::is_regular_file(*path)) {
        utility::print("house ad: the picture is not a file of the documents directory");
        hideSoon();
        return;
    }
    auto picture = d.newImage(&view(), path->string(), kW / 2, kH / 2);
    // The size test also protects the divisions below from a zero width or height.
    if (picture->missing() || picture->width <= 0 || picture->height <= 0) {
        picture->removeSelf();
        hideSoon();
        return;
    }
    // The smaller of the two ratios keeps the proportions while fitting the picture into 90% of
    // the width and half the height. Nothing caps it at 1, so a small picture is enlarged to the
    // same limits.
    const float scale = std::min(kW * 0.9f / picture->width, kH * 0.5f / picture->height);
    picture->width *= scale;
    picture->height *= scale;
    picture->onTap([this](const engine::TapEvent&) {
        launchAppStore();
        return true;
    });
    // Set only once the picture has proved usable, because pictureOffer() reports this pointer.
    picture_ = picture;

    // The picture's top right corner, taken from its scaled size; the mark, its letter and the
    // touch area are all centred here.
    const float cx = kW / 2 + picture->width / 2, cy = kH / 2 - picture->height / 2;
    auto mark = d.newCircle(&view(), cx, cy, kCloseRadius);
    mark->setFillColor(engine::Color::rgb(0.07f, 0.04f, 0.2f, 0.92f));
    mark->strokeWidth = 3;
    mark->setStrokeColor(engine::Color::rgb(0.96f, 0.7f, 0.14f));
    auto x = d.newText(&view(), {.text = "X",
                                 .font = font(1),
                                 .fontSize = 28,
                                 .align = engine::TextAlign::center,
                                 .x = cx,
                                 .y = cy});
    x->setFillColor(engine::Color::rgb(1, 1, 1));
    // A small mark is hard to hit: its touch area is five times its size.
    auto area = d.newRect(&view(), cx, cy, kCloseRadius * 2 * 5, kCloseRadius * 2 * 5);
    area->alpha = 0;
    // The area is fully transparent, so it is marked explicitly to take taps. It reaches 120 units
    // from the corner each way and so covers part of the picture, where a tap is meant to close
    // and not to open the store.
    area->isHitTestable = true;
    area->onTap([this](const engine::TapEvent&) {
        close();
        return true;
    });
    closeArea_ = area;
}

void AdPromoteScene::buildText(const std::string& text) {
    engine::Display& d = app().display();
    auto box = d.newRoundedRect(&view(), kW / 2, kH / 2, 600, 440, 36);
    box->setFillColor(engine::Color::rgb(0.08f, 0.04f, 0.24f, 0.96f));
    box->strokeWidth = 5;
    box->setStrokeColor(engine::Color::rgb(0.96f, 0.7f, 0.14f));
    // Swallows touches on the box itself, so that they go no further than the panel.
    box->onTouch([](const engine::TouchEvent&) { return true; });
    auto body = d.newText(&view(), {.text = text,
                                    .font = font(1),
                                    .fontSize = 34,
                                    .wrapWidth = 520,
                                    .align = engine::TextAlign::center,
                                    .x = kW / 2,
                                    .y = kH / 2 - 60});
    body->setFillColor(engine::Color::rgb(1, 1, 1));

    // Returns the button's background, which carries the tap handler, so yes_ and no_ refer to the
    // shape that reacts. The handler gets its own copy of onTap, since the parameter is gone once
    // the lambda returns.
    auto button = [&](float x, const char* label, engine::Color fill, auto onTap) {
        auto group = d.newGroup(&view());
        auto back = d.newRoundedRect(group.get(), x, kH / 2 + 140, 240, 84, 42);
        back->setFillColor(fill);
        back->strokeWidth = 4;
        back->setStrokeColor(engine::Color::rgb(0.29f, 0.15f, 0));
        auto t = d.newText(group.get(), {.text = label,
                                         .font = font(1),
                                         .fontSize = 32,
                                         .align = engine::TextAlign::center,
                                         .x = x,
                                         .y = kH / 2 + 140});
        t->setFillColor(engine::Color::rgb(1, 1, 1));
        back->onTap([onTap](const engine::TapEvent&) {
            onTap();
            return true;
        });
        return back;
    };
    no_ = button(215, "No Thanks", engine::Color::rgb(0.23f, 0.1f, 0.56f), [this] { close(); });
    yes_ = button(505, "Let's Do It!", engine::Color::rgb(0.15f, 0.7f, 0.4f),
                  [this] { launchAppStore(); });
}

void AdPromoteScene::launchAppStore() {
    if (done_ || packageID_.empty()) return;
    // Set before the offer is passed on, so a second tap can't accept twice or close an accepted
    // offer.
    done_ = true;
    globals().didTapYesOnAd = true;
    offers_.accept(packageID_);
    scenes().hideOverlay();
}

void AdPromoteScene::close() {
    if (done_ || packageID_.empty()) return;
    done_ = true;
    // The state is changed before the save, so that the refusal is in place when the save is
    // requested.
    promoteapps::setState(packageID_, "closed");
    globals().saves.saveAt(SaveOccasion::playerChange);
    scenes().hideOverlay();
}

void AdPromoteScene::hideSoon() {
    // Blocks accepting and closing during the wait. The timer also lets create return before the
    // overlay is hidden.
    done_ = true;
    after(kHideWhenBrokenMs, [this] { scenes().hideOverlay(); });
}

}  // namespace game::scenes::adpromote
