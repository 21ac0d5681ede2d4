#pragma once
// What the program's file dialogs list, laid over Qt's file system model:
// - sizes and dates in the default locale (the program's Russian), where
//   Qt's model would use the system's;
// - in an open dialog, the files of the shown folder whose names are not
//   UTF-8 (tasks from a CP1251 system). Qt's model leaves such names out,
//   having no QString for them; they are listed after the folder's own
//   entries under their CP1251 reading, and a chosen one is known by its
//   bytes, so it opens although Qt could not name it.

#include <QDateTime>
#include <QIdentityProxyModel>
#include <QPersistentModelIndex>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <vector>

class QFileSystemModel;

namespace divere {

class FileListModel : public QIdentityProxyModel {
 public:
  explicit FileListModel(QObject* parent = nullptr) : QIdentityProxyModel(parent) {}

  // Lists the files of `folder` whose names are not UTF-8 and match one of
  // `patterns` ("*.nma"; case is ignored), as the folder's last rows.
  void ListUndecodableFiles(const QString& folder, const QStringList& patterns);

  // The file of a row listed by ListUndecodableFiles; nothing for any other.
  std::optional<std::filesystem::path> UndecodableFile(const QModelIndex& index) const;
  // The listed file whose name reads `name`, if one does.
  std::optional<std::filesystem::path> UndecodableFileNamed(const QString& name) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;

 private:
  struct Extra {
    std::filesystem::path file;  // the name's own bytes
    QString name;                // its CP1251 reading
    qint64 size = 0;
    QDateTime modified;
  };

  QFileSystemModel* FileSystem() const;
  bool IsExtra(const QModelIndex& index) const;
  const Extra* ExtraAt(const QModelIndex& index) const;
  bool HoldsExtras(const QModelIndex& parent) const;
  int SourceRows(const QModelIndex& parent) const;

  QPersistentModelIndex folder_;  // the source model's index of the folder listed
  std::vector<Extra> extras_;
};

// "5 байт", "3 байта", "1,6 КБ", "2,0 МБ": a file's size as the dialog shows it.
QString FileSizeText(qint64 bytes);

}  // namespace divere
