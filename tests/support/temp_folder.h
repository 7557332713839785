// The one temporary folder of the tests, the test tools and the fuzz
// targets: a fresh folder made with mkdtemp, so that no two processes or
// tests ever share one, and removed with everything in it when the object
// goes. Header only: the fuzz targets, which link no test support, use it
// too.
#pragma once

#include <stdlib.h>  // mkdtemp

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class TempFolder {
 public:
  /// A new empty folder named `prefix` followed by six random characters,
  /// below `parent`, or below $TMPDIR (else /tmp) when parent is empty.
  /// ok() tells whether it could be made.
  explicit TempFolder(const std::string& prefix = "nuvo-test", const std::string& parent = "") {
    std::string pattern = (parent.empty() ? systemTempFolder() : parent) + "/" + prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) path_ = name.data();
  }

  /// Tests leave read-only folders and files behind on purpose: everything
  /// is made writable first, so that all of it goes.
  ~TempFolder() {
    if (path_.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
      if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
  }

  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  /// The path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  static std::string systemTempFolder() {
    const char* base = std::getenv("TMPDIR");
    return base != nullptr && base[0] != '\0' ? base : "/tmp";
  }

  std::string path_;
};
