// Where one launcher per user keeps its lock and its socket; the Linux backend's seam for
// tests that need folders of their own.
//
// The first instance holds an advisory lock (flock) on "<folder>/<name>.lock" for as long
// as the object lives, and listens on a Unix socket "<folder>/<name>.sock" for the
// requests of later starts.
//
// The folder is $XDG_RUNTIME_DIR when that is an absolute path to a folder of this user
// that nobody else may enter. Otherwise it is "<base>/<name>-<uid>" under $TMPDIR (or
// /tmp), made with mode 0700 and refused when it is a symbolic link, belongs to someone
// else or is open to others: anyone can plant names in a shared temporary folder.
#pragma once

#include <string>

#include "platform/single_instance.h"

namespace platform {

struct InstanceFolders {
  std::string runtime;       // the per-user runtime folder; empty when there is none
  std::string fallbackBase;  // where the private fallback folder is made
};

// $XDG_RUNTIME_DIR, and $TMPDIR or /tmp.
InstanceFolders DefaultInstanceFolders();

// An instance that looks for its folder in the given places instead.
SingleInstance SingleInstanceIn(std::string name, InstanceFolders folders);

// The folder in use; empty when none was usable.
std::string InstanceFolder(const SingleInstance& instance);

}  // namespace platform
