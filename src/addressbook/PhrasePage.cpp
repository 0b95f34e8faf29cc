/*
 * Shows the phrase categories as a tree and the phrases of the chosen category as a list, and lets
 * the user add, edit and delete both. A CategoryTree over TreeView2 reads MsgCategory and puts a
 * root node keyed "all" above the categories. Choosing a node reloads the list from DestineMsg,
 * filtered by CatID unless the root is chosen. Each list item carries its row id, which the edit
 * and delete buttons read. Each dialog runs modally and is followed by a reload of the tree or
 * list inside RunReported, so a database error is reported rather than thrown out of the click.
 */
#include "PhrasePage.h"

#include "CategoryRows.h"
#include "CategoryTree.h"
#include "DataStore.h"
#include "Desktop.h"
#include "DestineMsgAdd.h"
#include "DestineMsgEdit.h"
#include "ErrorBoxes.h"
#include "GlobalState.h"
#include "HintBox.h"
#include "MsgEdit.h"
#include "NewMsg.h"
#include "PublicFunction.h"
#include "db/Recordset.h"
#include "ui_PhrasePage.h"

#include <QEvent>
#include <QStyle>

namespace {

// The table that the category tree reads and that category deletes apply to.
const QString kTable = QStringLiteral("MsgCategory");
// The root node's key. Choosing it lists every phrase, with no CatID filter.
const QString kRootKey = QStringLiteral("all");

} // namespace

PhrasePage::PhrasePage(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::PhrasePage>())
{
    ui->setupUi(this);
    m_tree = std::make_unique<CategoryTree>(
        *ui->TreeView2,
        CategoryTree::Setup{kTable,
                            {{kRootKey, QStringLiteral("所有类别")}},
                            style()->standardIcon(QStyle::SP_DirHomeIcon),
                            style()->standardIcon(QStyle::SP_DirIcon),
                            true},
        this);
    // Every node choice enables the category buttons and reloads the phrase list.
    connect(m_tree.get(), &CategoryTree::nodeChosen, this, &PhrasePage::TreeView2_NodeClick);
    // A list view receives its mouse events on its viewport, so the double-click filter is
    // installed there.
    ui->List1->viewport()->installEventFilter(this);

    connect(ui->AeroButton20, &QPushButton::clicked, this, &PhrasePage::AeroButton20_Click);
    connect(ui->AeroButton21, &QPushButton::clicked, this, &PhrasePage::AeroButton21_Click);
    connect(ui->AeroButton22, &QPushButton::clicked, this, &PhrasePage::AeroButton22_Click);
    connect(ui->AeroButton23, &QPushButton::clicked, this, &PhrasePage::AeroButton23_Click);
    connect(ui->AeroButton24, &QPushButton::clicked, this, &PhrasePage::AeroButton24_Click);
    connect(ui->AeroButton25, &QPushButton::clicked, this, &PhrasePage::AeroButton25_Click);
    connect(ui->AeroButton26, &QPushButton::clicked, this, &PhrasePage::AeroButton26_Click);
}

PhrasePage::~PhrasePage() = default;

void PhrasePage::LoadPhraseTree()
{
    // Only the tree is rebuilt. The phrase list keeps what it showed until a node is chosen again.
    m_tree->rebuild();
}

void PhrasePage::LoadNodePhrases()
{
    const QString key = selectedKey();
    // Cleared before the key check, so with no node chosen the list stays empty.
    ui->List1->clear();
    if (key.isEmpty())
        return;
    // The id from idOfKey is appended to the query as text.
    const QString sql = key == kRootKey
                            ? QStringLiteral("select * from [DestineMsg]")
                            : QStringLiteral("select * from [DestineMsg] where CatID=") + CategoryRows::idOfKey(key);
    db::Recordset rs;
    rs.Open(sql, SharedConnection());
    for (; !rs.IsEOF(); rs.MoveNext()) {
        auto* item = new QListWidgetItem(NullToEmpty(rs.Field(QStringLiteral("Message"))), ui->List1);
        // The row id kept here is what the edit and delete buttons pass on.
        item->setData(Qt::UserRole, rs.Field(QStringLiteral("id")).toInt());
    }
    rs.Close();
}

void PhrasePage::TreeView2_NodeClick()
{
    // These buttons are also enabled for the root node. Their handlers reject any key that is not
    // a category key.
    ui->AeroButton21->setEnabled(true);
    ui->AeroButton22->setEnabled(true);
    RunReported(this, [this] { LoadNodePhrases(); });
}

void PhrasePage::AeroButton20_Click()
{
    DestineMsgAdd dialog(this);
    dialog.exec();
    // The tree is reloaded whatever the dialog's result.
    RunReported(this, [this] { LoadPhraseTree(); });
}

void PhrasePage::AeroButton21_Click()
{
    const QString key = selectedKey();
    if (!CategoryRows::isCategoryKey(key)) {
        ShowHint(QStringLiteral("请先选择一个要修改的类别！"), this);
        return;
    }
    DestineMsgEdit dialog(CategoryRows::idOfKey(key), this);
    dialog.exec();
    RunReported(this, [this] { LoadPhraseTree(); });
}

void PhrasePage::AeroButton22_Click()
{
    const QString key = selectedKey();
    if (!CategoryRows::isCategoryKey(key)) {
        ShowHint(QStringLiteral("请先选择一个要删除的类别！"), this);
        return;
    }
    if (MsgBox(QStringLiteral("确定要删除该分类吗？"), QStringLiteral("删除确认"), Desktop::Icon::Question,
               Desktop::Buttons::YesNo, this) != Desktop::Answer::Yes)
        return;
    // The category's phrases stay: they are still listed under the root.
    RunReported(this, [&] {
        // If the delete throws, RunReported reports it and the tree is not reloaded.
        SharedConnection().execute(QStringLiteral("delete from [MsgCategory] where ID=") + CategoryRows::idOfKey(key));
        LoadPhraseTree();
    });
}

void PhrasePage::AeroButton24_Click()
{
    QTreeWidgetItem* node = ui->TreeView2->currentItem();
    // The dialog receives the chosen node's caption, or an empty string when no node is current.
    NewMsg dialog(node ? node->text(0) : QString(), this);
    dialog.exec();
    RunReported(this, [this] { LoadNodePhrases(); });
}

void PhrasePage::AeroButton23_Click()
{
    if (!requirePhrase())
        return;
    // requirePhrase has ensured a selected row, so item() returns an existing item.
    emit insertPhrase(ui->List1->item(selectedPhraseRow())->text());
    // Send mode 1 asks for page 1; any other mode asks for page 8.
    emit pageRequested(g_SendMode == 1 ? 1 : 8);
}

void PhrasePage::AeroButton25_Click()
{
    if (!requirePhrase())
        return;
    MsgEdit dialog(ui->List1->item(selectedPhraseRow())->data(Qt::UserRole).toInt(), this);
    dialog.exec();
    RunReported(this, [this] { LoadNodePhrases(); });
}

void PhrasePage::AeroButton26_Click()
{
    if (!requirePhrase())
        return;
    // The id is read before the delete. The list is then reloaded from the database, not edited in
    // place.
    const int id = ui->List1->item(selectedPhraseRow())->data(Qt::UserRole).toInt();
    RunReported(this, [&] {
        SharedConnection().execute(QStringLiteral("delete from [DestineMsg] where id=") + QString::number(id));
        LoadNodePhrases();
    });
}

bool PhrasePage::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click anywhere on the viewport, including empty space, acts like the insert button,
    // which shows a hint when no phrase is selected.
    if (watched == ui->List1->viewport() && event->type() == QEvent::MouseButtonDblClick)
        AeroButton23_Click();
    // The event is passed on rather than consumed, so the list still handles the double-click
    // itself.
    return QWidget::eventFilter(watched, event);
}

QString PhrasePage::selectedKey() const
{
    return m_tree->selectedKey();
}

int PhrasePage::selectedPhraseRow() const
{
    // The view may hold a current row without a selection (after gaining the focus): that is none.
    const QList<QListWidgetItem*> selected = ui->List1->selectedItems();
    return selected.isEmpty() ? -1 : ui->List1->row(selected.first());
}

bool PhrasePage::requirePhrase()
{
    // Any row at 0 or above counts. -1 from selectedPhraseRow means nothing is selected.
    if (selectedPhraseRow() >= 0)
        return true;
    ShowHint(QStringLiteral("请先选择一条短语！"), this);
    return false;
}
