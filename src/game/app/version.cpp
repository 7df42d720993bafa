namespace game {
const char* gameName() { return "Orvanti"; }
}  // namespace game
