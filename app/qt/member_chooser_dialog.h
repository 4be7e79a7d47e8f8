// The member chooser that "Elenca" opens: a modal box over the window with a
// filter field, a table of the members that a click on a header sorts, and
// "Aggiungi" and "Annulla". What it shows and in which order comes from the
// form's MemberChooser.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QTableView>
#include <string>
#include <vector>

#include "form/member_chooser.h"

class QLineEdit;
class QKeyEvent;
class QPushButton;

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

// The members' table: the first Down or Up after the table takes the focus
// selects the row the cursor is on, the first, rather than the one after it.
class MemberTableView final : public QTableView {
  Q_OBJECT

 public:
  using QTableView::QTableView;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class MemberChooserDialog final : public QDialog {
  Q_OBJECT

 public:
  MemberChooserDialog(std::vector<MemberRow> rows, const QString& title, QWidget* parent);

  QLineEdit* edtFiltro;
  MemberTableView* grdMembri;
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
