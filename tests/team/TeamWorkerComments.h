// The team worker's mode that works through the branch manager, as the
// host's design-map panel does: one user commenting on a product's map.
#pragma once

#include <string>

// team_worker comments <product id> <rounds>
//   shows the product in an editor window, selects it in the branch
//   manager ("selected <result>"), then adds one comment per round to node
//   1, "<user> comment <round>": "comment <round> <result> <told|silent|
//   other>", the last word saying whether the message handed back was the
//   catalog's "CannotSaveProductMap" text, empty, or another text.
// Exit code 0 when the mode ran, 2 when it could not start.
int RunCommentsMode(const std::string& productId, int rounds);
