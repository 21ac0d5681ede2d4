// The settings store with hostile settings files: a FIFO, which QSettings
// would wait on for ever, and a file far too large to be settings. The store
// then holds nothing, writes nothing and says nothing.
#include "platform/qt_settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

namespace divere {
namespace {

namespace fs = std::filesystem;

const std::string kKey = "\\Software\\Keldo\\Divere\\1.0\\FileHistory";

struct StoreSeen {
  bool exists = true;
  std::optional<std::string> value;
};

// What the store reads, then a write through it; a store that blocks is
// released after a while by opening the FIFO's other end, and fails the test
// rather than hanging it.
StoreSeen UseStore(const fs::path& fifo) {
  auto use = std::async(std::launch::async, [] {
    QtSettingsStore store;
    StoreSeen seen;
    seen.exists = store.KeyExists(kKey);
    seen.value = store.ReadString(kKey, "File1");
    store.WriteString(kKey, "File1", "&1 /tmp/a.nma");
    return seen;
  });
  if (use.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
    ADD_FAILURE() << "the settings store blocked on the FIFO";
    while (use.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  }
  return use.get();
}

TEST(QtSettingsStoreHostile, AFifoOrAHugeFileIsLeftAlone) {
  const std::string content = "[1.0]\nFileHistory\\File1=&1 /tmp/old.nma\n";
  enum Kind { kFifo, kHuge };
  struct Case {
    const char* file;  // under the settings folder
    Kind kind;
  };
  const Case cases[] = {{"Keldo/Divere.conf", kFifo}, {"Keldo.conf", kFifo}, {"Keldo/Divere.conf", kHuge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.kind == kFifo ? " FIFO" : " huge"));
    // A folder of its own: QSettings keeps what it has read of a file.
    QTemporaryDir folder;
    for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
      QSettings::setPath(QSettings::NativeFormat, scope, folder.path());
    const fs::path root(folder.path().toStdString());
    const fs::path file = root / c.file;
    fs::create_directories(file.parent_path());
    if (c.kind == kFifo) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      std::ofstream(file, std::ios::binary) << content;
      fs::resize_file(file, QtSettingsStore::kMaxSettingsFileBytes + 1);  // sparse: no disk space
    }

    const StoreSeen seen = UseStore(file);
    EXPECT_FALSE(seen.exists);
    EXPECT_EQ(seen.value, std::optional<std::string>(""));
    if (c.kind == kFifo) {
      EXPECT_TRUE(fs::is_fifo(file));
    } else {
      ASSERT_EQ(fs::file_size(file), QtSettingsStore::kMaxSettingsFileBytes + 1);
      std::string start(content.size(), '\0');
      std::ifstream(file, std::ios::binary).read(start.data(), static_cast<std::streamsize>(start.size()));
      EXPECT_EQ(start, content);
    }
    EXPECT_FALSE(fs::exists(root / "Keldo" / "Divere.conf.lock")) << "nothing was written";
  }
}

// A file of a sane size is used as before, and so is a missing one.
TEST(QtSettingsStoreHostile, ASaneFileIsUsed) {
  QTemporaryDir folder;
  for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
    QSettings::setPath(QSettings::NativeFormat, scope, folder.path());
  QtSettingsStore store;
  EXPECT_FALSE(store.KeyExists(kKey));
  store.WriteString(kKey, "File1", "&1 /tmp/a.nma");
  const fs::path file = fs::path(folder.path().toStdString()) / "Keldo" / "Divere.conf";
  ASSERT_TRUE(fs::is_regular_file(file));
  std::ofstream(file, std::ios::app) << std::string(QtSettingsStore::kMaxSettingsFileBytes - fs::file_size(file), '\n');
  QtSettingsStore again;
  EXPECT_TRUE(again.KeyExists(kKey));
  EXPECT_EQ(again.ReadString(kKey, "File1"), "&1 /tmp/a.nma");
}

}  // namespace
}  // namespace divere
