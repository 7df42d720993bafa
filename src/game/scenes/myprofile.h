#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/scenes/menu.h"

namespace engine {
class Display;
class Image;
class Circle;
class Rectangle;
class SpriteSheet;
class TextField;
}  // namespace engine

// The profile screen (scene "scenes/myprofile"): the player's user name in a text field and
// the avatar grid of the avatar sheet. The avatar is written into the record at the tap; the
// name when the screen is left, which always saves.
namespace game::scenes {

namespace profile {

inline constexpr size_t USERNAME_MAX_CHARS = 15;
inline constexpr int TOTAL_AVATARS = 106;  // names "0" to "106" are offered: 107 avatars
inline constexpr int AVATARS_PER_ROW = 3;
inline constexpr int ROWS_PER_PAGE = 4;
inline constexpr float AVATAR_SIZE = 150;
inline constexpr float ROW_WIDTH = 175;
inline constexpr int kPerPage = AVATARS_PER_ROW * ROWS_PER_PAGE;
inline constexpr int kOffered = TOTAL_AVATARS + 1;
inline constexpr int kPages = (kOffered + kPerPage - 1) / kPerPage;

// The avatar sheet images/myprofile/avatars/avatars: frame n is the avatar named n - 1.
std::shared_ptr<engine::SpriteSheet> avatarSheet(engine::Display& display);
// `avatar` of the record as a number: a whole number stored as text or as a number.
std::optional<int> avatarNumber(const Json& avatar);
// The sheet frame of the record's avatar; the default avatar "0" (with a log line) when the
// record's value is not a whole number or names no frame.
int avatarFrame(const engine::SpriteSheet& sheet, const Json& avatar);

// A user name as screens show it: broken UTF-8 repaired, control characters as spaces, at most
// maxChars characters (then an ellipsis), and "No Name" for the empty name.
std::string shownName(std::string_view name, size_t maxChars = 24);

// The field's rule while typing: an edit that starts after the 15th character cuts the text
// to its first 15 bytes, at a whole character. nullopt: the text stays as it is.
std::optional<std::string> cutAfterEdit(const std::string& text, size_t editStart);

// The name to store when the profile is saved, and whether it switches debug mode on. The
// debug user name itself is never stored (it would show in the top bar and travel to the
// server): the stored name stays the previous one.
struct SavedName {
    std::string username;
    bool debug = false;
};
SavedName nameToSave(const std::string& typed, const std::string& previous,
                     const std::string& debugUserName);

}  // namespace profile

class ProfileScene : public engine::Scene {
  public:
    explicit ProfileScene(ScreensLink& link) : link_(link) {}
    void create(const engine::SceneParams& params) override;
    void hide(engine::ScenePhase phase) override;

    // `saveProfile`: stores the name, applies the debug-name rule, saves and hides.
    void saveProfile();
    void showPage(int page);
    void chooseAvatar(int number);

    int page() const { return page_; }
    engine::TextField* field() const { return field_.get(); }
    engine::Group* grid() const { return grid_.get(); }

  private:
    void drawThumbnail();

    ScreensLink& link_;
    std::shared_ptr<engine::SpriteSheet> sheet_;
    std::shared_ptr<engine::Group> panel_;
    std::shared_ptr<engine::Group> grid_;
    std::shared_ptr<engine::DisplayObject> thumbnail_;
    std::shared_ptr<engine::Circle> outline_;
    std::shared_ptr<engine::TextField> field_;
    int page_ = 1;
    bool saved_ = false;
};

}  // namespace game::scenes
