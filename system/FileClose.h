// A C stream closed with its owner.
#pragma once

#include <cstdio>
#include <memory>

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

using UniqueFile = std::unique_ptr<std::FILE, FileClose>;
