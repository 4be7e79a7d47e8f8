// The member chooser that "Elenca" opens: a modal box over the window with a
// filter field, a table of the members that a click on a header sorts, and
// "Aggiungi" and "Annulla". What it shows and in which order comes from the
// form's MemberChooser.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <string>
#include <vector>

#include "form/member_chooser.h"

class QLineEdit;
class QPushButton;
class QTableView;

namespace velmora {

// The rows the chooser shows, as a table for the view.
class MemberTable final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit MemberTable(const MemberChooser& chooser, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Shows the rows the chooser shows now.
  void Refresh();
  // The index into the chooser's rows of a row shown.
  std::size_t RowAt(int shown) const { return shown_[static_cast<std::size_t>(shown)]; }

 private:
  const MemberChooser& chooser_;
  std::vector<std::size_t> shown_;
};

class MemberChooserDialog final : public QDialog {
  Q_OBJECT

 public:
  MemberChooserDialog(std::vector<MemberRow> rows, const QString& title, QWidget* parent);

  QLineEdit* edtFiltro;
  QTableView* grdMembri;
  QPushButton* btnAggiungi;
  QPushButton* btnAnnulla;

  // The names of the rows selected, in the order shown.
  std::vector<std::string> Chosen() const;

 private:
  // Shows the rows anew after a change of filter or sort; the rows selected
  // that are still shown stay selected.
  void Refresh();

  MemberChooser chooser_;
  MemberTable* table_;
};

}  // namespace velmora
