/*
 * Runs the public-directory search window, made once through getInstance. Each protocol with the
 * directory feature gets a page of search fields, a results tree and an entry in the protocol box,
 * all kept at the same index. Accounts are added to their protocol's account box as they appear.
 * searchPubdir sends a request through the protocol and records which account is pending.
 * showSearchResults accepts only that account's answer and fills the rows. The add and start-chat
 * buttons then act on the selected row's raw id. Pages and column maps are keyed by the
 * lower-cased protocol name.
 */
#include "veskpubdirsearchdialog.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddydialog.h"
#include "veskbuddyfunctions.h"
#include "veskbuddytemporary.h"
#include "veskcallout.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskfield.h"
#include "veskfieldwidget.h"
#include "veskformat.h"
#include "veskguiutils.h"
#include "veskmodalrunner.h"
#include "veskpluginmanager.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "veskshortcutactions.h"
#include "veskshortcutsmanager.h"
#include "veskuiloader.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QRegExpValidator>
#include <QShortcut>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcVeskPubdirSearch, "vesk.gui.pubdirsearch")

VeskPubdirSearchDialog *VeskPubdirSearchDialog::instance = nullptr;

namespace {

// The public-directory search feature of a protocol.
const int pubdirFeature = 0x10;
// Column 0 keeps the id as the protocol sent it; the cell shows it cleaned for one line.
const int rawIdRole = Qt::UserRole;

// Every text of this dialog goes through the one translation context "translation".
QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// Looks up a named child of the form by name and type. The result is null when no such child
// exists, so the callers depend on the form carrying every name listed in requiredParts.
template<typename T> T *part(QWidget *form, const char *name)
{
    return form->findChild<T *>(QLatin1String(name));
}

// The object names and widget types the form is loaded with. setupGui then fetches each one
// through part().
QList<VeskUILoader::Part> requiredParts()
{
    return {
        {"Search_ChooseProtocolCombo", &QComboBox::staticMetaObject},
        {"Search_OptionsStacked", &QStackedWidget::staticMetaObject},
        {"Search_ResultsStacked", &QStackedWidget::staticMetaObject},
        {"Search_SearchButton", &QPushButton::staticMetaObject},
        {"Search_ClearButton", &QPushButton::staticMetaObject},
        {"Search_NextButton", &QPushButton::staticMetaObject},
        {"Search_PreviosButton", &QPushButton::staticMetaObject},
        {"Search_AddContactButton", &QPushButton::staticMetaObject},
        {"Search_StartChatButton", &QPushButton::staticMetaObject},
        {"Search_AdvancedFrame", &QWidget::staticMetaObject},
        {"Search_EasyFrame", &QWidget::staticMetaObject},
        {"Search_AdvancedButton", &QPushButton::staticMetaObject},
        {"Search_SimpleInput", &QLineEdit::staticMetaObject},
        {"Search_SimpleSearchButton", &QPushButton::staticMetaObject},
    };
}

QString accountLabel(VeskAccountConnection *account)
{
    // For example, alias "Work" with uid "123" gives "Work (123)". When the alias equals the uid,
    // only the uid is shown. Both are flattened to one line first.
    const QString uid = singleLineText(account->getUid());
    const QString alias = singleLineText(account->getAlias());
    if (alias == uid)
        return uid;
    return alias + QStringLiteral(" (") + uid + QLatin1Char(')');
}

// The fields of the form that differ from the protocol's field at the same place.
QList<VeskField> changedFields(const QList<VeskField> &edited, const QList<VeskField> &defaults)
{
    QList<VeskField> changed;
    // The comparison is by position. An edited field past the end of the defaults always counts as
    // changed. For example, edited [a, b2, c] against defaults [a, b] gives [b2, c].
    for (int i = 0; i < edited.size(); ++i) {
        if (i >= defaults.size() || !(edited.at(i) == defaults.at(i)))
            changed << edited.at(i);
    }
    return changed;
}

} // namespace

VeskPubdirSearchDialog *VeskPubdirSearchDialog::getInstance()
{
    // The first call creates the dialog; later calls return the same one until the destructor
    // clears the pointer.
    if (!instance)
        instance = new VeskPubdirSearchDialog;
    return instance;
}

VeskPubdirSearchDialog::VeskPubdirSearchDialog()
{
    setupGui();
}

VeskPubdirSearchDialog::~VeskPubdirSearchDialog()
{
    // The form window is deleted explicitly. The pointer is cleared only when it points at this
    // object, so the next getInstance makes a fresh dialog.
    delete m_window;
    if (instance == this)
        instance = nullptr;
}

void VeskPubdirSearchDialog::setupGui()
{
    m_window = VeskUILoader::getInstance()->loadUIWithParts(QStringLiteral("Search"), QWidget::staticMetaObject,
                                                            requiredParts());
    // The early return skips every lookup below, which is why the later methods test m_protocolBox
    // before using it.
    if (!m_window) {
        // Only a broken build lacks the built-in form; an empty window keeps the rest harmless.
        qCWarning(lcVeskPubdirSearch) << "no usable form \"Search\"";
        m_window = new QWidget;
        return;
    }

    // The close shortcut starts on its default key and is then handed to the shortcuts manager
    // under its stored name. Escape also closes the window and is not registered.
    auto *close = new QShortcut(QKeySequence(QLatin1String(VeskShortcutActions::Close.defaultKey)), m_window);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, m_window, &QWidget::close);
    VeskShortcutsManager::getInstance()->setShortcut(VeskShortcutActions::Close.storedName(), close);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_window);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, m_window, &QWidget::close);

    m_protocolBox = part<QComboBox>(m_window, "Search_ChooseProtocolCombo");
    m_optionsStack = part<QStackedWidget>(m_window, "Search_OptionsStacked");
    m_resultsStack = part<QStackedWidget>(m_window, "Search_ResultsStacked");
    m_searchButton = part<QPushButton>(m_window, "Search_SearchButton");
    m_clearButton = part<QPushButton>(m_window, "Search_ClearButton");
    m_nextButton = part<QPushButton>(m_window, "Search_NextButton");
    m_previousButton = part<QPushButton>(m_window, "Search_PreviosButton");
    m_addButton = part<QPushButton>(m_window, "Search_AddContactButton");
    m_startChatButton = part<QPushButton>(m_window, "Search_StartChatButton");
    m_advancedFrame = part<QWidget>(m_window, "Search_AdvancedFrame");
    m_advancedButton = part<QPushButton>(m_window, "Search_AdvancedButton");
    m_simpleInput = part<QLineEdit>(m_window, "Search_SimpleInput");
    // Makes the loaded form a top-level window of its own.
    m_window->setWindowFlags(m_window->windowFlags() | Qt::Window);
    // The notice label goes above everything else when the form's layout is a box layout;
    // otherwise it stays an unplaced child. It stays hidden until updateNotice gives it text.
    m_notice = new QLabel(m_window);
    m_notice->setObjectName(QStringLiteral("Search_Notice"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->hide();
    if (auto *layout = qobject_cast<QBoxLayout *>(m_window->layout()))
        layout->insertWidget(0, m_notice);
    VeskGuiUtils::fitWhenShown(m_window);

    // Pages and lists are the protocols' alone: the stacks and the box keep one order.
    m_protocolBox->clear();
    // Every page the form file brought is deleted, so that index i of the box always maps to page
    // i of both stacks.
    for (QStackedWidget *stack : {m_optionsStack, m_resultsStack}) {
        while (stack->count() > 0) {
            QWidget *leftOver = stack->widget(0);
            stack->removeWidget(leftOver);
            delete leftOver;
        }
    }

    // These three connections keep the options stack, the results stack and the buttons in step
    // with the chosen protocol.
    connect(m_protocolBox, QOverload<int>::of(&QComboBox::currentIndexChanged), m_optionsStack,
            &QStackedWidget::setCurrentIndex);
    connect(m_protocolBox, QOverload<int>::of(&QComboBox::currentIndexChanged), m_resultsStack,
            &QStackedWidget::setCurrentIndex);
    connect(m_protocolBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VeskPubdirSearchDialog::updateButtons);
    connect(m_advancedButton, &QPushButton::clicked, this, &VeskPubdirSearchDialog::switchAdvanced);
    connect(m_simpleInput, &QLineEdit::returnPressed, this, &VeskPubdirSearchDialog::startSimpleSearch);
    connect(part<QPushButton>(m_window, "Search_SimpleSearchButton"), &QPushButton::clicked, this,
            &VeskPubdirSearchDialog::startSimpleSearch);
    connect(m_clearButton, &QPushButton::clicked, this, &VeskPubdirSearchDialog::clearSearchForm);
    connect(m_searchButton, &QPushButton::clicked, this, QOverload<>::of(&VeskPubdirSearchDialog::searchPubdir));
    connect(m_addButton, &QPushButton::clicked, this, &VeskPubdirSearchDialog::addSelectedContact);
    // Both buttons reach the same slot, which tells them apart by sender().
    connect(m_startChatButton, &QPushButton::clicked, this, &VeskPubdirSearchDialog::addSelectedContact);
    connect(m_nextButton, &QPushButton::clicked, this, &VeskPubdirSearchDialog::nextPage);
    connect(m_previousButton, &QPushButton::clicked, this, &VeskPubdirSearchDialog::previousPage);

    // Everything starts disabled. updateButtons enables the buttons once a page has an account.
    for (QPushButton *button :
         {m_clearButton, m_searchButton, m_addButton, m_startChatButton, m_nextButton, m_previousButton})
        button->setEnabled(false);
    m_advancedFrame->show();
    part<QWidget>(m_window, "Search_EasyFrame")->hide();
}

QString VeskPubdirSearchDialog::key(const QString &protocolName)
{
    // For example, "Jabber" and "jabber" share one page and one column map.
    return protocolName.toLower();
}

QString VeskPubdirSearchDialog::protocolNameAt(int index) const
{
    // The item data holds the protocol name as it was passed to readProtocolAccounts; the shown
    // text is protocol->name().
    return m_protocolBox ? m_protocolBox->itemData(index).toString() : QString();
}

VeskPubdirSearchDialog::Page *VeskPubdirSearchDialog::pageAt(int index)
{
    // Returns null for a missing box, an index out of range, or a protocol without a page.
    // Otherwise it points into m_pages.
    if (!m_protocolBox || index < 0 || index >= m_protocolBox->count())
        return nullptr;
    auto found = m_pages.find(key(protocolNameAt(index)));
    return found == m_pages.end() ? nullptr : &found.value();
}

int VeskPubdirSearchDialog::protocolIndex(const QString &protocolName) const
{
    if (!m_protocolBox)
        return -1;
    // A linear scan compares lower-cased keys and gives -1 when the protocol has no entry.
    for (int i = 0; i < m_protocolBox->count(); ++i) {
        if (key(protocolNameAt(i)) == key(protocolName))
            return i;
    }
    return -1;
}

VeskAccountConnection *VeskPubdirSearchDialog::chosenAccount(const Page &page, const QString &protocolName) const
{
    // Returns null when no account is chosen or the chosen uid is disabled. Otherwise the account
    // is loaded by uid and protocol.
    if (page.accounts->currentIndex() < 0)
        return nullptr;
    const QString uid = page.accounts->currentData().toString();
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    if (!manager->accountEnabled(uid, protocolName))
        return nullptr;
    return manager->loadAccount(uid, protocolName);
}

void VeskPubdirSearchDialog::show()
{
    showWindow(QString());
}

void VeskPubdirSearchDialog::showWindow(const QString &notice)
{
    // A non-empty notice given here takes priority over the general notice that updateNotice would
    // compute.
    m_buddyNotice = notice;
    updateNotice();
    m_window->show();
}

void VeskPubdirSearchDialog::updateNotice()
{
    if (!m_notice)
        return;
    QString notice = m_buddyNotice;
    // For example, with only accounts on protocols that have no page, the label says that no
    // account has a public directory. With one matching account, logged in or not, the label
    // hides.
    if (notice.isEmpty()) {
        // Accounts logged out count too: they belong to their network all the same.
        bool directoryAccount = false;
        const QList<VeskAccountConnection *> accounts = VeskAccountManager::getInstance()->getAccounts();
        for (VeskAccountConnection *account : accounts)
            directoryAccount = directoryAccount || m_pages.contains(key(account->getProtocolName()));
        if (!directoryAccount)
            notice = translated("No account belongs to a network with a public directory.", "pubdir search");
    }
    m_notice->setText(notice);
    m_notice->setVisible(!notice.isEmpty());
}

void VeskPubdirSearchDialog::readProtocolAccounts(QString name)
{
    if (!m_protocolBox)
        return;
    VeskProtocol *protocol = VeskPluginManager::getInstance()->getProtocolByName(name);
    // Protocols without the directory feature get no page at all.
    if (!protocol || !(protocol->protocolFeatures() & pubdirFeature))
        return;

    // The page is built only once per key. A repeated call only adds accounts, and addAccount
    // skips duplicates.
    if (!m_pages.contains(key(name))) {
        Page page;
        page.page = new QWidget(m_optionsStack);
        // The page stays disabled until updateButtons finds an account for it.
        page.page->setEnabled(false);
        auto *layout = new QVBoxLayout(page.page);
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *grid = new QGridLayout;
        layout->addLayout(grid);
        grid->addWidget(new QLabel(translated("Account:", "field in pubdir search"), page.page), 0, 0);
        page.accounts = new QComboBox(page.page);
        grid->addWidget(page.accounts, 0, 1);
        grid->addWidget(new QLabel(translated("User id:", "field in pubdir search"), page.page), 1, 0);
        page.userId = new QLineEdit(page.page);
        grid->addWidget(page.userId, 1, 1);
        const QString mask = protocol->validIdMask();
        // An empty mask leaves the id field without a validator, so any text is accepted.
        if (!mask.isEmpty())
            page.userId->setValidator(
                new QRegExpValidator(QRegExp(mask, Qt::CaseSensitive, QRegExp::RegExp), page.userId));

        page.basicForm =
            new VeskFieldWidget(protocol->getPubdirBaseSearchFields(), page.page, VeskFieldWidget::Vertical);
        layout->addWidget(page.basicForm);
        connectReturnPressed(page.basicForm);

        const QList<VeskField> advancedFields = protocol->getPubdirAdvancedSearchFields();
        // The advanced box exists only when the protocol has advanced fields. It starts unchecked,
        // so searchPubdir ignores those fields until the box is ticked.
        if (!advancedFields.isEmpty()) {
            page.advancedBox = new QGroupBox(translated("Advanced", "advanced search options"), page.page);
            page.advancedBox->setCheckable(true);
            page.advancedBox->setChecked(false);
            auto *boxLayout = new QVBoxLayout(page.advancedBox);
            boxLayout->setSpacing(0);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            page.advancedForm = new VeskFieldWidget(advancedFields, page.advancedBox, VeskFieldWidget::Vertical);
            boxLayout->addWidget(page.advancedForm);
            boxLayout->addStretch();
            layout->addWidget(page.advancedBox);
            connectReturnPressed(page.advancedForm);
        }

        page.results = new QTreeWidget(m_resultsStack);
        page.results->setFocusPolicy(Qt::NoFocus);
        page.results->setRootIsDecorated(false);
        page.results->setSortingEnabled(true);
        page.results->setSelectionMode(QAbstractItemView::ExtendedSelection);
        QStringList headers {translated("Identifier", "contact id")};
        // The id always goes to column 0, and result column i to column i+1. For example, columns
        // [name, city] map to name 1 and city 2. showSearchResults uses this map to place each
        // field.
        QHash<QString, int> columns {{QStringLiteral("id"), 0}};
        const QList<VeskField> resultColumns = protocol->getPubdirResultColumns();
        for (int i = 0; i < resultColumns.size(); ++i) {
            headers << resultColumns.at(i).getLabel();
            columns.insert(resultColumns.at(i).getId(), i + 1);
        }
        page.results->setHeaderLabels(headers);
        page.results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The viewport's resize events reach eventFilter, which refits the columns.
        page.results->viewport()->installEventFilter(this);
        connect(page.results, &QTreeWidget::itemSelectionChanged, this, &VeskPubdirSearchDialog::selectionChanged);
        m_columns.insert(key(name), columns);

        // The page and both stack widgets exist before addItem. Adding the first item to an empty
        // box emits currentIndexChanged(0), and updateButtons then needs pageAt(0) to find this
        // page.
        m_pages.insert(key(name), page);
        m_optionsStack->addWidget(page.page);
        m_resultsStack->addWidget(page.results);
        m_protocolBox->addItem(protocol->name(), name);
    }

    // Every account of the protocol is offered, whether enabled or not; chosenAccount rejects
    // disabled ones later.
    const QList<VeskAccountConnection *> accounts = VeskAccountManager::getInstance()->getAccountsForProtocol(name);
    for (VeskAccountConnection *account : accounts)
        addAccount(account);
}

void VeskPubdirSearchDialog::removeProtocolAccounts(QString name)
{
    auto found = m_pages.find(key(name));
    if (found == m_pages.end())
        return;
    const Page page = found.value();
    m_pages.erase(found);
    // The box index is taken from the page's position in the options stack, which matches it
    // through the shared order. Removing the item can move the current index while the stacks
    // still hold the page, so the stacks are resynced afterwards.
    m_protocolBox->removeItem(m_optionsStack->indexOf(page.page));
    m_optionsStack->removeWidget(page.page);
    delete page.page;
    m_resultsStack->removeWidget(page.results);
    delete page.results;
    // Whatever the box did meanwhile, all three show the same protocol afterwards.
    m_optionsStack->setCurrentIndex(m_protocolBox->currentIndex());
    m_resultsStack->setCurrentIndex(m_protocolBox->currentIndex());
    updateButtons(m_protocolBox->currentIndex());
}

void VeskPubdirSearchDialog::addAccount(VeskAccountConnection *account)
{
    if (!account || !m_protocolBox)
        return;
    auto found = m_pages.find(key(account->getProtocolName()));
    if (found == m_pages.end())
        return;
    QComboBox *accounts = found->accounts;
    // Accounts are matched by exact, case-sensitive uid, so adding the same account twice keeps
    // one entry.
    int index = accounts->findData(account->getUid(), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        accounts->addItem(accountLabel(account), account->getUid());
        index = accounts->count() - 1;
    }
    // The main account selects both its protocol and itself, so the window opens on it.
    if (account == VeskAccountManager::getInstance()->getMainAccount()) {
        m_protocolBox->setCurrentIndex(protocolIndex(account->getProtocolName()));
        accounts->setCurrentIndex(index);
    }
    updateButtons(m_protocolBox->currentIndex());
}

void VeskPubdirSearchDialog::removeAccount(VeskAccountConnection *account)
{
    if (!account || !m_protocolBox)
        return;
    auto found = m_pages.find(key(account->getProtocolName()));
    if (found == m_pages.end())
        return;
    const int index =
        found->accounts->findData(account->getUid(), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    // Removing the chosen account moves the box to another entry. An empty box then disables the
    // page and the search buttons through updateButtons.
    found->accounts->removeItem(index);
    updateButtons(m_protocolBox->currentIndex());
}

void VeskPubdirSearchDialog::updateButtons(int index)
{
    // The notice is refreshed on every call, because account and page changes can alter it.
    updateNotice();
    Page *page = pageAt(index);
    if (!page)
        return;
    const bool hasAccount = page->accounts->count() > 0;
    page->page->setEnabled(hasAccount);
    m_searchButton->setEnabled(hasAccount);
    m_clearButton->setEnabled(hasAccount);
    // Add and start chat need an account, at least one row and a selection.
    const bool selected =
        hasAccount && page->results->topLevelItemCount() > 0 && !page->results->selectedItems().isEmpty();
    m_addButton->setEnabled(selected);
    m_startChatButton->setEnabled(selected);
}

void VeskPubdirSearchDialog::selectionChanged()
{
    auto *list = qobject_cast<QTreeWidget *>(sender());
    // Lists on hidden pages are ignored, so their selections cannot switch the buttons.
    if (!list || list != m_resultsStack->currentWidget())
        return;
    const bool selected = !list->selectedItems().isEmpty();
    m_addButton->setEnabled(selected);
    m_startChatButton->setEnabled(selected);
}

void VeskPubdirSearchDialog::connectReturnPressed(QWidget *form)
{
    // Only direct children are connected; a line edit nested deeper in the form does not start a
    // search on Return.
    const QList<QLineEdit *> edits = form->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    for (QLineEdit *edit : edits)
        connect(edit, &QLineEdit::returnPressed, this, QOverload<>::of(&VeskPubdirSearchDialog::searchPubdir));
}

void VeskPubdirSearchDialog::searchPubdir()
{
    searchPubdir(0);
}

// A page number other than 0 comes from nextPage or previousPage. The form is read again each
// time, so edits made between pages change the criteria.
void VeskPubdirSearchDialog::searchPubdir(int page)
{
    if (!m_protocolBox)
        return;
    m_page = page;
    if (m_page == 0)
        m_previousButton->setEnabled(false);

    const QString protocolName = protocolNameAt(m_protocolBox->currentIndex());
    Page *current = pageAt(m_protocolBox->currentIndex());
    if (!current)
        return;
    VeskAccountConnection *account = chosenAccount(*current, protocolName);
    VeskProtocol *protocol = account ? account->getProtocol() : nullptr;
    if (!protocol)
        return;
    // The user sees why nothing happens, and the pending state stays as it was.
    if (!account->isLoggedIn()) {
        informNoResult(translated("The chosen account is not connected.", "pubdir search"));
        return;
    }

    const QString id = current->userId->text();
    QList<VeskField> criteria;
    // A non-empty user id wins, and the field criteria are not read at all. Otherwise only the
    // fields changed from the protocol's defaults are sent, and the advanced fields only while
    // their box is checked.
    if (id.isEmpty()) {
        criteria = changedFields(current->basicForm->getFields(), protocol->getPubdirBaseSearchFields());
        if (current->advancedForm && current->advancedBox->isChecked())
            criteria += changedFields(current->advancedForm->getFields(), protocol->getPubdirAdvancedSearchFields());
    }

    // Pending before the request goes out: a protocol may answer at once.
    current->results->clear();
    m_clearButton->setEnabled(true);
    m_searchPending = true;
    m_pendingAccount = account;
    // showSearchResults later asks m_pendingAlive whether the account is still alive before it
    // touches it.
    m_pendingAlive = vesk_watch(account);
    // The id request carries no page number; only the criteria request is paged.
    if (!id.isEmpty())
        protocol->searchPubdir(account, id);
    else
        protocol->searchPubdir(account, criteria, m_page);
}

void VeskPubdirSearchDialog::nextPage()
{
    // No upper limit is kept here; the next button is enabled only while the last answer reported
    // more.
    ++m_page;
    m_previousButton->setEnabled(true);
    searchPubdir(m_page);
}

void VeskPubdirSearchDialog::previousPage()
{
    if (m_page <= 0)
        return;
    --m_page;
    if (m_page == 0)
        m_previousButton->setEnabled(false);
    searchPubdir(m_page);
}

// The expected argument layout is: 0 the account, 2 a flat field list, 3 whether more pages exist.
// Argument 1 is not read.
void VeskPubdirSearchDialog::showSearchResults(QList<VeskArg> args)
{
    if (!m_searchPending || args.size() < 4 || args.at(0).getType() != VeskArg::Account
        || args.at(2).getType() != VeskArg::FieldList || args.at(3).getType() != VeskArg::Bool)
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    // Tool-tips and chat windows ask the directory too: only the answer to our own request counts.
    if (!account || account != m_pendingAccount || !m_pendingAlive.isAlive())
        return;
    m_searchPending = false;
    m_pendingAccount = nullptr;

    auto found = m_pages.find(key(account->getProtocolName()));
    if (found == m_pages.end())
        return;
    QTreeWidget *results = found->results;
    const QHash<QString, int> columns = m_columns.value(key(account->getProtocolName()));
    const QList<VeskField> fields = args.at(2).toFieldList();
    const bool more = args.at(3).toBool();

    // Sorting waits until every row is complete.
    results->setSortingEnabled(false);
    QTreeWidgetItem *row = nullptr;
    int rows = 0;
    // Each "id" field starts a new row, and fields before the first id are dropped. An "icon"
    // field sets column 0's icon. Only LineEdit fields with a mapped column are shown. For
    // example, [id=1, name=A, id=2, name=B] gives two rows.
    for (const VeskField &field : fields) {
        const QString id = field.getId();
        if (id == QLatin1String("id")) {
            row = new QTreeWidgetItem(results);
            ++rows;
        }
        if (!row)
            continue;
        if (id == QLatin1String("icon")) {
            row->setIcon(0, QIcon(field.getText()));
            continue;
        }
        if (field.getType() != VeskField::LineEdit || !columns.contains(id))
            continue;
        const int column = columns.value(id);
        row->setText(column, singleLineText(field.getText()));
        // The cell shows a flattened id, so the id as sent is kept under rawIdRole;
        // addSelectedContact reads it from there.
        if (column == 0)
            row->setData(0, rawIdRole, field.getText());
    }
    results->setSortingEnabled(true);
    fitColumns(results, true);

    // The results were cleared when the request went out, so these rows replace the previous page.
    if (rows > 0) {
        m_nextButton->setEnabled(more);
        m_clearButton->setEnabled(true);
        return;
    }
    // The message box runs inside vesk_callOut, and the form is reset only when vesk_callOut
    // returns true.
    if (vesk_callOut(this, [&] { informNoResult(translated("No results found for given criteria.", "nc")); }))
        clearSearchForm();
}

bool VeskPubdirSearchDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        // A resize of a results viewport refits its list without growing the window, so the user's
        // own resizing is never undone.
        if (auto *list = qobject_cast<QTreeWidget *>(watched->parent()); list && list->viewport() == watched)
            fitColumns(list, false);
    }
    return QObject::eventFilter(watched, event);
}

// Each column wants the larger of its content hint and its header hint. When the columns do not
// fit and growWindow is set on a visible window, the window widens by the shortfall and the room
// is measured again. Columns are then scaled to the room. For example, wanted widths 200, 100 and
// 100 in a room of 300 give 150 and 75, and the last column gets 300 - 225 = 75, but never less
// than the header's minimum. The product is taken in qint64 before dividing.
void VeskPubdirSearchDialog::fitColumns(QTreeWidget *list, bool growWindow)
{
    QHeaderView *header = list->header();
    QVector<int> wanted;
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
        wanted << qMax(static_cast<const QAbstractItemView *>(list)->sizeHintForColumn(column),
                       header->sectionSizeHint(column));
        total += wanted.last();
    }
    int room = list->viewport()->width();
    if (growWindow && total > room && m_window->isVisible()) {
        VeskGuiUtils::keepOnScreen(m_window, m_window->size() + QSize(total - room, 0));
        if (m_window->layout())
            m_window->layout()->activate();
        room = list->viewport()->width();
    }
    int given = 0;
    for (int column = 0; column < wanted.size(); ++column) {
        int width = total <= room ? wanted.at(column) : int(qint64(wanted.at(column)) * room / total);
        // The last one takes what is left.
        if (column == wanted.size() - 1)
            width = qMax(room - given, header->minimumSectionSize());
        header->resizeSection(column, width);
        given += width;
    }
}

void VeskPubdirSearchDialog::informNoResult(const QString &text)
{
    QMessageBox box(QMessageBox::Information, translated("Search result", "nc"), text, QMessageBox::Ok, m_window);
    // Plain text keeps names and ids from being read as markup.
    box.setTextFormat(Qt::PlainText);
    VeskModalRunner::run(&box);
}

void VeskPubdirSearchDialog::clearSearchForm()
{
    if (!m_protocolBox)
        return;
    const int index = m_protocolBox->currentIndex();
    Page *page = pageAt(index);
    if (page) {
        if (VeskProtocol *protocol = VeskPluginManager::getInstance()->getProtocolByName(protocolNameAt(index))) {
            // The forms are refilled from the protocol's defaults. Clear and search stay enabled,
            // while navigation and the row buttons are disabled.
            page->basicForm->fillWithFields(protocol->getPubdirBaseSearchFields());
            if (page->advancedForm)
                page->advancedForm->fillWithFields(protocol->getPubdirAdvancedSearchFields());
        }
        page->results->clear();
    }
    for (QPushButton *button : {m_nextButton, m_previousButton, m_addButton, m_startChatButton})
        button->setEnabled(false);
    // Dropping the pending request makes showSearchResults ignore an answer that arrives late.
    m_searchPending = false;
    m_pendingAccount = nullptr;
}

void VeskPubdirSearchDialog::addSelectedContact()
{
    // The chat button starts a chat; any other caller adds a contact.
    const bool chat = sender() && sender() == m_startChatButton;
    auto *results = qobject_cast<QTreeWidget *>(m_resultsStack->currentWidget());
    if (!results || results->selectedItems().isEmpty())
        return;
    const int index = m_resultsStack->currentIndex();
    const QString protocolName = protocolNameAt(index);
    Page *page = pageAt(index);
    if (!page)
        return;
    VeskAccountConnection *account = chosenAccount(*page, protocolName);
    if (!account)
        return;
    // With several rows selected, only the first is used. The results stack index equals the box
    // index, so the page and the account belong to the same protocol.
    const QString id = results->selectedItems().first()->data(0, rawIdRole).toString();
    if (chat)
        startChat(account, id);
    else
        VeskBuddyDialog::addBuddyWithIdAndAcc(id, account, m_window);
}

void VeskPubdirSearchDialog::startChat(VeskAccountConnection *account, const QString &id)
{
    VeskProtocol *protocol = account->getProtocol();
    if (!protocol)
        return;
    // The protocol turns the row's id into the full id the roster stores.
    const QString fullId = protocol->toFullId(id);
    VeskRoster *roster = VeskRoster::getInstance();
    // The roster makes no temporary contact for a person the account has already: that
    // entry's own chat opens.
    VeskBuddy buddy = roster->getContactById(fullId, account);
    if (!buddy.isValid()) {
        // A person the roster does not know is added as a temporary contact with an unavailable
        // presence.
        const VeskPresence offline = protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
        buddy = roster->addTemporaryContact(account, fullId, offline);
    }
    if (!buddy.isValid())
        return;
    if (VeskChatWindow *window = VeskChatManager::getInstance()->createChatWindow(buddy))
        window->bringToFront();
}

void VeskPubdirSearchDialog::searchForBuddy(const VeskBuddy &buddy)
{
    const QString id = buddyId(buddy);
    VeskAccountConnection *account = buddyAccount(buddy);
    QString notice;
    if (m_protocolBox && !id.isEmpty() && account) {
        // The match is against the shown text of the box, compared exactly and case-sensitively
        // with the account's protocol name.
        const int index =
            m_protocolBox->findText(account->getProtocolName(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0) {
            notice =
                translated("The account %1 belongs to the %2 network, which has no public directory.", "pubdir search")
                    .arg(accountLabel(account), singleLineText(account->getProtocolName()));
        } else {
            m_protocolBox->setCurrentIndex(index);
            if (Page *page = pageAt(index)) {
                page->userId->setText(id);
                // The buddy's own account is chosen when its page lists it. Otherwise the current
                // account choice stays.
                const int accountIndex = page->accounts->findData(account->getUid(), Qt::UserRole,
                                                                  Qt::MatchExactly | Qt::MatchCaseSensitive);
                if (accountIndex >= 0)
                    page->accounts->setCurrentIndex(accountIndex);
                // When vesk_callOut returns false, the method returns at once and the window is
                // not shown.
                if (!vesk_callOut(this, [&] { searchPubdir(0); }))
                    return;
            }
        }
    }
    // An empty notice lets updateNotice fall back to the general check.
    showWindow(notice);
}

void VeskPubdirSearchDialog::switchAdvanced()
{
    // Each call flips the frame's visibility and the button label together, with m_advanced
    // tracking the current state.
    if (!m_advanced) {
        m_advancedFrame->show();
        m_advancedButton->setText(translated("Simple search", "simple search form"));
    } else {
        m_advancedFrame->hide();
        m_advancedButton->setText(translated("Advanced search", "advanced search form"));
    }
    m_advanced = !m_advanced;
}

void VeskPubdirSearchDialog::startSimpleSearch()
{
    // The simple search has no request of its own: its frame stays hidden.
}
