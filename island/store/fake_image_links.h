#pragma once

// Scripted servers whose links serve images: a view's test loads pictures through them.

#include "island/store/fake_link.h"

namespace island {

// Links to `server` made from now on answer `connection()` with `images` (say a Connection to a FakeServer
// that serves "/file"), as a real link answers with its own; links made earlier keep theirs.
void serveImagesThrough(ScriptedServer& server, Connection* images);

}  // namespace island
