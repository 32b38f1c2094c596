// The request for a reversed copy of a movie, made by speed changes that leave
// a clip playing backwards. The reverse driver (making the copy in the
// background and noting it in the media item) replaces this file; until it is
// in, the request does nothing and reversed clips play from the forward file.
#include "editor/EditorModel.h"

namespace orv {

void EditorModel::makeReversed(const Uuid&) {}

}  // namespace orv
