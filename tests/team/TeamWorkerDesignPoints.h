// The team worker's mode in which one user makes design points of a
// product through the branch manager, as the host's design-map panel does.
#pragma once

#include <string>

// team_worker points <product id> <rounds>
//   shows the product in an editor window, then for each round: saves new
//   content for its 3D shape (of this user and round), selects the product
//   with its new identity ("selected <round> <result>") and makes a design
//   point titled "<user> point <round>": "point <round> <result>
//   <created|unchanged|none> <told|silent|other>", the third word from the
//   created and unchanged flags, the last saying whether the message handed
//   back was the catalog's "CannotSaveProductMap" text, empty, or another
//   text.
// Exit code 0 when the mode ran, 2 when it could not start.
int RunDesignPointsMode(const std::string& productId, int rounds);
