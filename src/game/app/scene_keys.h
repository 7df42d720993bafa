#pragma once

// Every key of the scene variables (the scene manager's shared store) that the app uses. The
// spellings are the stored ones, odd ones included; use these names rather than literals.
namespace game::scene_keys {

// bool. Start-up: gamestore.json was missing or unreadable. Read by start-up (restore).
inline constexpr const char* kIsFirstRun = "isFirstRun";
// bool. Start-up, on an account switch; the game-server client clears it once a user-data
// submission got an answer.
inline constexpr const char* kSwitchAccount = "swtichAccount";
// std::string. Start-up, on an account switch: the device id the device record held before.
inline constexpr const char* kOldAccountId = "oldAcountID";
// bool. The machine scene while a spin and its follow-ups run; the toasts read it.
inline constexpr const char* kAreReelsSpinning = "areReelsSpinning";
// The support web page: its close operation while open, false once closed.
inline constexpr const char* kIsWebPopup = "isWebPopup";
// bool. The support web page: true while it is open.
inline constexpr const char* kMenuOverlay = "menuOverlay";
// std::function<void()>. Called by the support web page on close when set.
inline constexpr const char* kMenuOnComplete = "menuOnComplete";

}  // namespace game::scene_keys
