// The member chooser on Qt's widgets.
#include "app/qt/member_chooser_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

#include "app/qt/field_text.h"

namespace velmora {
namespace {

QString Caption(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

MemberTable::MemberTable(const MemberChooser& chooser, QObject* parent)
    : QAbstractTableModel(parent), chooser_(chooser), shown_(chooser.Shown()) {}

int MemberTable::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int MemberTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kChooserColumns.size());
}

QVariant MemberTable::data(const QModelIndex& index, int role) const {
  const auto column = static_cast<std::size_t>(index.column());
  if (role == Qt::DisplayRole) {
    return WindowText(CellText(chooser_.Rows()[RowAt(index.row())], column));
  }
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(
        Qt::AlignVCenter |
        (kChooserColumns[column].right_aligned ? Qt::AlignRight : Qt::AlignLeft));
  }
  return {};
}

QVariant MemberTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return Caption(kChooserColumns[static_cast<std::size_t>(section)].caption);
}

void MemberTable::Refresh() {
  beginResetModel();
  shown_ = chooser_.Shown();
  endResetModel();
}

void MemberTableView::keyPressEvent(QKeyEvent* event) {
  const bool up_or_down = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
  if (up_or_down && event->modifiers() == Qt::NoModifier && currentIndex().isValid() &&
      !selectionModel()->hasSelection()) {
    selectionModel()->setCurrentIndex(
        currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

MemberChooserDialog::MemberChooserDialog(std::vector<MemberRow> rows, const QString& title,
                                         QWidget* parent)
    : QDialog(parent), chooser_(std::move(rows)) {
  setObjectName(QStringLiteral("MemberChooser"));
  setWindowTitle(title);
  setSizeGripEnabled(true);
  auto* label = new QLabel(Caption(kChooserFilterCaption), this);
  edtFiltro = new QLineEdit(this);
  edtFiltro->setObjectName(QStringLiteral("edtFiltro"));
  label->setBuddy(edtFiltro);

  table_ = new MemberTable(chooser_, this);
  grdMembri = new MemberTableView(this);
  grdMembri->setObjectName(QStringLiteral("grdMembri"));
  grdMembri->setModel(table_);
  grdMembri->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdMembri->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grdMembri->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdMembri->setWordWrap(false);
  grdMembri->verticalHeader()->hide();
  grdMembri->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows as high as their text needs, as the Windows list view's are.
  grdMembri->verticalHeader()->setMinimumSectionSize(1);
  grdMembri->verticalHeader()->setDefaultSectionSize(grdMembri->fontMetrics().height() + 4);
  QHeaderView* header = grdMembri->horizontalHeader();
  header->setSectionsClickable(true);
  header->setStretchLastSection(true);
  // A column selected keeps its caption's weight: a bold one would clip.
  header->setHighlightSections(false);
  // Shown from the start, on no column: each caption is measured with the
  // room the sort mark takes, so that the column sorted by keeps it whole.
  header->setSortIndicatorShown(true);
  header->setSortIndicator(-1, Qt::AscendingOrder);
  // Each column as wide as its caption and its cells.
  grdMembri->resizeColumnsToContents();

  auto* buttons = new QDialogButtonBox(this);
  btnAggiungi = buttons->addButton(Caption(kChooserAddCaption), QDialogButtonBox::AcceptRole);
  btnAggiungi->setObjectName(QStringLiteral("btnAggiungi"));
  btnAggiungi->setDefault(true);
  btnAnnulla = buttons->addButton(Caption(kChooserCancelCaption), QDialogButtonBox::RejectRole);
  btnAnnulla->setObjectName(QStringLiteral("btnAnnulla"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  connect(edtFiltro, &QLineEdit::textChanged, this, [this](const QString& text) {
    chooser_.SetFilter(CoreText(text));
    Refresh();
  });
  connect(header, &QHeaderView::sectionClicked, this, [this, header](int section) {
    chooser_.SortBy(static_cast<std::size_t>(section));
    header->setSortIndicator(section,
                             chooser_.Ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    Refresh();
  });

  auto* filter_row = new QHBoxLayout;
  filter_row->addWidget(label);
  filter_row->addWidget(edtFiltro);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filter_row);
  layout->addWidget(grdMembri);
  layout->addWidget(buttons);
  setMinimumSize(kChooserWidth, kChooserHeight);
  resize(kChooserWidth, kChooserHeight);
  edtFiltro->setFocus(Qt::OtherFocusReason);
}

std::vector<std::string> MemberChooserDialog::Chosen() const {
  std::vector<std::size_t> selected;
  for (const QModelIndex& row : grdMembri->selectionModel()->selectedRows()) {
    selected.push_back(table_->RowAt(row.row()));
  }
  return chooser_.ChosenNames(selected);
}

void MemberChooserDialog::Refresh() {
  std::set<std::size_t> selected;
  for (const QModelIndex& row : grdMembri->selectionModel()->selectedRows()) {
    selected.insert(table_->RowAt(row.row()));
  }
  table_->Refresh();
  // Runs of neighbouring rows as one range each, so that a large selection
  // stays cheap.
  QItemSelection kept;
  const int shown = table_->rowCount();
  for (int first = 0; first < shown;) {
    if (!selected.contains(table_->RowAt(first))) {
      ++first;
      continue;
    }
    int last = first;
    while (last + 1 < shown && selected.contains(table_->RowAt(last + 1))) ++last;
    kept.select(table_->index(first, 0),
                table_->index(last, static_cast<int>(kChooserColumns.size()) - 1));
    first = last + 1;
  }
  grdMembri->selectionModel()->select(kept, QItemSelectionModel::ClearAndSelect);
}

}  // namespace velmora
