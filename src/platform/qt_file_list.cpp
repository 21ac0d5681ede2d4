/*
 * Lays a proxy over a QFileSystemModel that shows sizes and dates in the default locale and adds
 * rows for regular files whose names are not valid UTF-8. ListUndecodableFiles scans one folder
 * with readdir, keeps the matching entries in extras_ sorted by their CP1251 reading, and records
 * that folder as a persistent source index in folder_. The folder's extra rows come after its
 * source rows. Extra rows are indexes whose internal pointer is kExtraTag, so each override first
 * asks IsExtra and then either answers from extras_ or defers to QIdentityProxyModel. An extra's
 * row minus the folder's current source row count gives its place in extras_.
 */
#include "platform/qt_file_list.h"

#include <QDateTime>
#include <QAbstractFileIconProvider>
#include <QFile>
#include <QFileSystemModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/cp1251.h"

namespace divere {

namespace {

// Tells the rows of undecodable files from the source model's rows, whose
// internal pointers are the source's nodes.
char kExtraTag;

// The columns in QFileSystemModel's order; extra rows answer the same four.
enum Column { kName = 0, kSize = 1, kType = 2, kModified = 3 };

// Decoding and re-encoding gives back the same bytes only for valid UTF-8, because invalid
// sequences come back as replacement characters. An empty string counts as UTF-8.
bool IsUtf8(const std::string& s) {
  const QByteArray bytes = QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size()));
  return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// The codec turns the raw bytes into UTF-8, and that UTF-8 becomes the QString.
QString Cp1251Name(const std::string& bytes) {
  const std::string utf8 = cp1251::ToUtf8(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Uses the default QLocale's short format rather than the system locale.
QString DateText(const QDateTime& time) { return QLocale().toString(time, QLocale::ShortFormat); }

}  // namespace

// Below 1024 the count is shown in bytes with the Russian plural: the few-form when the last digit
// is 2 to 4, unless the last two digits are 12 to 14. So 3 gives байта, while 13 and 25 give байт.
// Larger sizes are divided by 1024, once more for each further unit while at least 1024 remains,
// and are shown with one decimal in the locale's form: 1638 bytes gives 1,6 КБ.
QString FileSizeText(qint64 bytes) {
  if (bytes < 1024) {
    const qint64 last = bytes % 10;
    const qint64 lastTwo = bytes % 100;
    const bool few = last >= 2 && last <= 4 && !(lastTwo >= 12 && lastTwo <= 14);
    return QStringLiteral("%1 %2").arg(bytes).arg(few ? QStringLiteral("байта") : QStringLiteral("байт"));
  }
  static const char* const kUnits[] = {"КБ", "МБ", "ГБ", "ТБ"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  // unit < 3 keeps the index inside kUnits, so anything past terabytes stays in ТБ with a value of
  // 1024 or more.
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  return QLocale().toString(value, 'f', 1) + QLatin1Char(' ') + QString::fromUtf8(kUnits[unit]);
}

// Null when the source model is not a QFileSystemModel; callers check for it.
QFileSystemModel* FileListModel::FileSystem() const { return qobject_cast<QFileSystemModel*>(sourceModel()); }

// Index must come from this proxy and carry kExtraTag; mapped source rows carry the source's node
// pointer instead.
bool FileListModel::IsExtra(const QModelIndex& index) const {
  return index.isValid() && index.model() == this && index.internalPointer() == &kExtraTag;
}

// True only for the proxy index of the listed folder, and only while extras are held. If folder_
// becomes invalid, the extras are no longer shown.
bool FileListModel::HoldsExtras(const QModelIndex& parent) const {
  return !extras_.empty() && folder_.isValid() && parent.isValid() && !IsExtra(parent) &&
         QIdentityProxyModel::mapToSource(parent) == folder_;
}

// Under the listed folder this is also the first extra row, since source rows come first.
int FileListModel::SourceRows(const QModelIndex& parent) const {
  return sourceModel() ? sourceModel()->rowCount(QIdentityProxyModel::mapToSource(parent)) : 0;
}

const FileListModel::Extra* FileListModel::ExtraAt(const QModelIndex& index) const {
  if (!IsExtra(index)) return nullptr;
  // An index outside extras_ gives null.
  const int i = index.row() - SourceRows(parent(index));
  return i >= 0 && i < static_cast<int>(extras_.size()) ? &extras_[static_cast<std::size_t>(i)] : nullptr;
}

// Removes the previous extras, with their signals, and then rescans. Nothing is listed when the
// source model is missing, the folder is empty, the source model has no index for it, or it cannot
// be opened.
void FileListModel::ListUndecodableFiles(const QString& folder, const QStringList& patterns) {
  QFileSystemModel* fs = FileSystem();
  if (!extras_.empty()) {
    const QModelIndex parent = mapFromSource(folder_);
    const int base = SourceRows(parent);
    // The removal range depends on the old folder_, so it must come before folder_ is reset.
    beginRemoveRows(parent, base, base + static_cast<int>(extras_.size()) - 1);
    extras_.clear();
    endRemoveRows();
  }
  folder_ = QPersistentModelIndex();
  if (!fs || folder.isEmpty()) return;
  const QModelIndex sourceFolder = fs->index(folder);
  if (!sourceFolder.isValid()) return;

  std::vector<QRegularExpression> matchers;
  // Wildcards such as *.nma are matched, case-insensitively, against each name's CP1251 reading.
  for (const QString& pattern : patterns) matchers.push_back(QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive));

  // encodeName gives the folder's bytes in the local 8-bit encoding, so opendir and stat work on
  // byte paths.
  const std::filesystem::path dir(QFile::encodeName(folder).toStdString());
  std::vector<Extra> found;
  // closedir runs on every return once stream leaves scope.
  std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(dir.c_str()), ::closedir);
  if (!stream) return;
  while (const dirent* entry = ::readdir(stream.get())) {
    const std::string name = entry->d_name;
    // Skips dot entries and every name Qt can decode, since the source model lists those itself.
    if (name.empty() || name.front() == '.' || IsUtf8(name)) continue;
    const std::filesystem::path file = dir / name;
    struct stat st {};
    // stat follows links; entries it cannot stat, and anything that is not a regular file, are
    // left out.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // file keeps the original bytes so the file can still be opened; name serves only for display
    // and matching.
    Extra extra{file, Cp1251Name(name), static_cast<qint64>(st.st_size),
                QDateTime::fromSecsSinceEpoch(static_cast<qint64>(st.st_mtime))};
    const bool matches =
        matchers.empty() || std::any_of(matchers.begin(), matchers.end(),
                                        [&](const QRegularExpression& m) { return m.match(extra.name).hasMatch(); });
    if (matches) found.push_back(std::move(extra));
  }
  // With nothing found, no rows are inserted and folder_ stays invalid.
  if (found.empty()) return;
  std::sort(found.begin(), found.end(),
            [](const Extra& a, const Extra& b) { return QString::localeAwareCompare(a.name, b.name) < 0; });
  const QModelIndex parent = mapFromSource(sourceFolder);
  const int base = SourceRows(parent);
  // folder_ and extras_ change between begin and end, because HoldsExtras and rowCount read them
  // when the views ask for the new rows.
  beginInsertRows(parent, base, base + static_cast<int>(found.size()) - 1);
  folder_ = sourceFolder;
  extras_ = std::move(found);
  endInsertRows();
}

std::optional<std::filesystem::path> FileListModel::UndecodableFile(const QModelIndex& index) const {
  if (const Extra* extra = ExtraAt(index)) return extra->file;
  return std::nullopt;
}

std::optional<std::filesystem::path> FileListModel::UndecodableFileNamed(const QString& name) const {
  // Returns the first match in the sorted order.
  for (const Extra& extra : extras_)
    if (extra.name == name) return extra.file;
  return std::nullopt;
}

QModelIndex FileListModel::index(int row, int column, const QModelIndex& parent) const {
  // Rows at or past the source count under the listed folder become tagged extra indexes, and a
  // row or column out of range gives an invalid index. All other indexes come from the identity
  // proxy.
  if (HoldsExtras(parent)) {
    const int base = SourceRows(parent);
    if (row >= base) {
      if (row - base >= static_cast<int>(extras_.size()) || column < 0 || column >= columnCount(parent)) return {};
      return createIndex(row, column, &kExtraTag);
    }
  }
  return QIdentityProxyModel::index(row, column, parent);
}

QModelIndex FileListModel::parent(const QModelIndex& child) const {
  // An extra's parent is the listed folder's proxy index.
  if (IsExtra(child)) return mapFromSource(folder_);
  return QIdentityProxyModel::parent(child);
}

QModelIndex FileListModel::sibling(int row, int column, const QModelIndex& index) const {
  // Moving to an extra row is done through index(), so the extra row range is respected; the base
  // class would look for the row in the source.
  if (IsExtra(index) || (HoldsExtras(index.parent()) && row >= SourceRows(index.parent())))
    return this->index(row, column, parent(index));
  return QIdentityProxyModel::sibling(row, column, index);
}

int FileListModel::rowCount(const QModelIndex& parent) const {
  if (IsExtra(parent)) return 0;
  // A listed folder with 12 source rows and 2 extras reports 14 rows, and the extras sit at rows
  // 12 and 13.
  return QIdentityProxyModel::rowCount(parent) + (HoldsExtras(parent) ? static_cast<int>(extras_.size()) : 0);
}

int FileListModel::columnCount(const QModelIndex& parent) const {
  if (IsExtra(parent)) return 0;
  return QIdentityProxyModel::columnCount(parent);
}

bool FileListModel::hasChildren(const QModelIndex& parent) const {
  if (IsExtra(parent)) return false;
  return QIdentityProxyModel::hasChildren(parent);
}

bool FileListModel::canFetchMore(const QModelIndex& parent) const {
  // Extras have nothing to fetch, and they are never handed to the source model.
  return !IsExtra(parent) && QIdentityProxyModel::canFetchMore(parent);
}

void FileListModel::fetchMore(const QModelIndex& parent) {
  if (!IsExtra(parent)) QIdentityProxyModel::fetchMore(parent);
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
  // Extras can be selected, but they are not editable and never expand.
  if (IsExtra(index)) return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  return QIdentityProxyModel::flags(index);
}

QModelIndex FileListModel::mapToSource(const QModelIndex& proxyIndex) const {
  // Extras have no source counterpart and map to an invalid index.
  if (IsExtra(proxyIndex)) return {};
  return QIdentityProxyModel::mapToSource(proxyIndex);
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  if (const Extra* extra = ExtraAt(index)) {
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        switch (index.column()) {
          case kName: return extra->name;
          case kSize: return FileSizeText(extra->size);
          case kType: {
            // The type is found from the name's extension alone, without reading the file. The
            // type's comment is used, or its name when the comment is empty.
            const QMimeType type = QMimeDatabase().mimeTypeForFile(extra->name, QMimeDatabase::MatchExtension);
            return type.comment().isEmpty() ? type.name() : type.comment();
          }
          case kModified: return DateText(extra->modified);
        }
        return {};
      case Qt::DecorationRole:
        // The source model's generic file icon, in the name column only.
        if (index.column() == kName && FileSystem() && FileSystem()->iconProvider())
          return FileSystem()->iconProvider()->icon(QAbstractFileIconProvider::File);
        return {};
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (index.column() == kSize ? Qt::AlignRight : Qt::AlignLeft));
      case QFileSystemModel::FileNameRole: return extra->name;
      // The path is built from the folder's path and the CP1251 reading, so it names the file as
      // text only; UndecodableFile gives the real bytes.
      case QFileSystemModel::FilePathRole: {
        const QModelIndex folder = parent(index);
        return folder.data(QFileSystemModel::FilePathRole).toString() + QLatin1Char('/') + extra->name;
      }
    }
    return {};
  }
  // Source rows get their size and date text redone in the default locale; folders get an empty
  // size.
  if (role == Qt::DisplayRole && (index.column() == kSize || index.column() == kModified)) {
    if (QFileSystemModel* fs = FileSystem()) {
      const QModelIndex source = mapToSource(index);
      if (source.isValid()) {
        if (index.column() == kModified) return DateText(fs->lastModified(source));
        if (!fs->isDir(source)) return FileSizeText(fs->size(source));
        return QString();
      }
    }
  }
  return QIdentityProxyModel::data(index, role);
}

}  // namespace divere
