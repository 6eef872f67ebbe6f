// Files that carry secrets: written under a temporary name beside their
// place, with mode 0600 from the start, and renamed into place, so that an
// existing file's permissions or a link at the path never carry them.
#pragma once

#include <cstddef>
#include <cstdio>

// Replaces `path` (a link there is replaced, not followed) with a file of
// mode 0600 holding these bytes, on the storage before the rename. False
// after reporting why not; `path` is then as it was.
bool replace_private_file(const char* path, const char* bytes, std::size_t length, std::FILE* err);
