#include "letters/ui/spell_dialog.h"

#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "ui/qvr_place.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString kComplete = QStringLiteral("The spelling check is complete.");

} // namespace

TFrmSpellCheck::TFrmSpellCheck(QTextEdit* area, QWidget* parent, qvr::SpellChecker* checker)
    : TQVRDialog(parent), m_area(area), m_checker(checker ? *checker : qvr::SpellChecker::shared())
{
    setObjectName(QStringLiteral("FrmSpellCheck"));
    setWindowTitle(QStringLiteral("Spell Check"));

    auto* notFound = new QLabel(QStringLiteral("Not in Dictionary:"), this);
    LblWord = new QLabel(this);
    LblWord->setObjectName(QStringLiteral("LblWord"));
    QFont bold = LblWord->font();
    bold.setBold(true);
    LblWord->setFont(bold);
    LblWord->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* changeTo = new QLabel(QStringLiteral("Change To:"), this);
    EdChangeTo = new QLineEdit(this);
    EdChangeTo->setObjectName(QStringLiteral("EdChangeTo"));
    changeTo->setBuddy(EdChangeTo);

    auto* suggestions = new QLabel(QStringLiteral("Suggestions:"), this);
    LBSuggestions = new QListWidget(this);
    LBSuggestions->setObjectName(QStringLiteral("LBSuggestions"));
    suggestions->setBuddy(LBSuggestions);
    connect(LBSuggestions, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            EdChangeTo->setText(text);
    });
    connect(LBSuggestions, &QListWidget::itemDoubleClicked, this, &TFrmSpellCheck::LBSuggestionsDblClick);

    const auto button = [this](const char* name, const QString& text, void (TFrmSpellCheck::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    BtnIgnore = button("BtnIgnore", QStringLiteral("&Ignore"), &TFrmSpellCheck::BtnIgnoreClick);
    BtnIgnoreAll = button("BtnIgnoreAll", QStringLiteral("I&gnore All"), &TFrmSpellCheck::BtnIgnoreAllClick);
    BtnChange = button("BtnChange", QStringLiteral("&Change"), &TFrmSpellCheck::BtnChangeClick);
    BtnChangeAll = button("BtnChangeAll", QStringLiteral("Change A&ll"), &TFrmSpellCheck::BtnChangeAllClick);
    BtnAdd = button("BtnAdd", QStringLiteral("&Add"), &TFrmSpellCheck::BtnAddClick);
    BtnCancel = button("BtnCancel", QStringLiteral("Cancel"), &TFrmSpellCheck::reject);
    // Enter takes the word in "Change To:", the commonest answer.
    BtnChange->setDefault(true);

    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setIniFileName(QString::fromUtf8(qvr::kQvrIniFile));
    Placement1->setEntry(QStringLiteral("FrmSpellCheck"));

    auto* fields = new QGridLayout;
    fields->addWidget(notFound, 0, 0);
    fields->addWidget(LblWord, 0, 1);
    fields->addWidget(changeTo, 1, 0);
    fields->addWidget(EdChangeTo, 1, 1);
    fields->addWidget(suggestions, 2, 0, Qt::AlignTop);
    fields->addWidget(LBSuggestions, 2, 1);
    fields->setRowStretch(2, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BtnIgnore, BtnIgnoreAll, BtnChange, BtnChangeAll, BtnAdd})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BtnCancel);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    setTabOrder(EdChangeTo, LBSuggestions);
    setTabOrder(LBSuggestions, BtnIgnore);
    setTabOrder(BtnIgnore, BtnIgnoreAll);
    setTabOrder(BtnIgnoreAll, BtnChange);
    setTabOrder(BtnChange, BtnChangeAll);
    setTabOrder(BtnChangeAll, BtnAdd);
    setTabOrder(BtnAdd, BtnCancel);
    setMinimumSize(layout->minimumSize().expandedTo(QSize(420, 260)));
    resize(460, 300);
}

bool TFrmSpellCheck::run(QTextEdit* area, QWidget* parent)
{
    qvr::SpellChecker& checker = qvr::SpellChecker::shared();
    if (!checker.isReady()) {
        qvr::inform(QStringLiteral("The dictionaries are still being loaded. Please try again in a moment."));
        return false;
    }
    if (!checker.loadError().isEmpty()) {
        qvr::error(checker.loadError());
        return false;
    }
    TFrmSpellCheck dialog(area, parent);
    if (!dialog.start()) {
        qvr::inform(kComplete);
        return false;
    }
    dialog.exec();
    return dialog.changed();
}

bool TFrmSpellCheck::start()
{
    if (!m_area)
        return false;
    const std::optional<qvr::Misspelling> first = m_checker.nextMisspelling(*m_area->document(), 0);
    if (!first)
        return false;
    showWord(*first);
    return true;
}

void TFrmSpellCheck::advance(int position)
{
    const std::optional<qvr::Misspelling> next =
        m_area ? m_checker.nextMisspelling(*m_area->document(), position) : std::nullopt;
    if (next) {
        showWord(*next);
        return;
    }
    if (m_area) {
        QTextCursor cursor = m_area->textCursor();
        cursor.clearSelection();
        m_area->setTextCursor(cursor);
    }
    qvr::inform(kComplete);
    accept();
}

void TFrmSpellCheck::showWord(const qvr::Misspelling& word)
{
    m_current = word;
    LblWord->setText(word.word);
    QTextCursor cursor(m_area->document());
    cursor.setPosition(word.position);
    cursor.setPosition(word.position + word.length, QTextCursor::KeepAnchor);
    m_area->setTextCursor(cursor);
    m_area->ensureCursorVisible();

    LBSuggestions->clear();
    LBSuggestions->addItems(m_checker.suggest(word.word, 10));
    if (LBSuggestions->count() > 0) {
        LBSuggestions->setCurrentRow(0);
        LBSuggestions->setFocus();
    } else {
        EdChangeTo->setText(word.word);
        EdChangeTo->setFocus();
        EdChangeTo->selectAll();
    }
}

void TFrmSpellCheck::replaceCurrent(const QString& replacement)
{
    QTextCursor cursor(m_area->document());
    cursor.setPosition(m_current.position);
    cursor.setPosition(m_current.position + m_current.length, QTextCursor::KeepAnchor);
    const QTextCharFormat format = cursor.charFormat();
    cursor.beginEditBlock();
    cursor.insertText(replacement, format);
    cursor.endEditBlock();
    m_changed = true;
}

void TFrmSpellCheck::BtnIgnoreClick()
{
    advance(m_current.position + m_current.length);
}

void TFrmSpellCheck::BtnIgnoreAllClick()
{
    m_checker.ignoreAll(m_current.word);
    advance(m_current.position + m_current.length);
}

void TFrmSpellCheck::BtnChangeClick()
{
    const QString replacement = EdChangeTo->text();
    if (replacement.isEmpty() || replacement == m_current.word || !m_area) {
        BtnIgnoreClick();
        return;
    }
    replaceCurrent(replacement);
    advance(m_current.position + int(replacement.size()));
}

// The occurrences before the current one were already passed over by the user, who kept
// them; Change All acts on this one and every later one, as one undo step.
void TFrmSpellCheck::BtnChangeAllClick()
{
    const QString replacement = EdChangeTo->text();
    if (replacement.isEmpty() || replacement == m_current.word || !m_area) {
        BtnIgnoreClick();
        return;
    }
    QTextDocument* document = m_area->document();
    QList<int> positions;
    for (QTextBlock block = document->findBlock(m_current.position); block.isValid(); block = block.next()) {
        for (const qvr::Misspelling& m : m_checker.misspellings(block.text())) {
            const int at = block.position() + m.position;
            if (at >= m_current.position && m.word == m_current.word)
                positions << at;
        }
    }
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // From the end, so the positions still to do stay valid.
    for (auto it = positions.crbegin(); it != positions.crend(); ++it) {
        cursor.setPosition(*it);
        cursor.setPosition(*it + m_current.length, QTextCursor::KeepAnchor);
        const QTextCharFormat format = cursor.charFormat();
        cursor.insertText(replacement, format);
    }
    cursor.endEditBlock();
    m_changed = true;
    advance(m_current.position + int(replacement.size()));
}

void TFrmSpellCheck::BtnAddClick()
{
    if (qvr::confirm(QStringLiteral("Add \"%1\" to your dictionary?").arg(m_current.word)) != qvr::MsgAnswer::Yes)
        return;
    QString errorText;
    if (!m_checker.addWord(m_current.word, &errorText)) {
        qvr::error(errorText);
        return;
    }
    advance(m_current.position + m_current.length);
}

void TFrmSpellCheck::LBSuggestionsDblClick(QListWidgetItem* item)
{
    if (!item)
        return;
    EdChangeTo->setText(item->text());
    BtnChangeClick();
}

void TFrmSpellCheck::done(int result)
{
    Placement1->SavePlacement();
    TQVRDialog::done(result);
}

void TFrmSpellCheck::showEvent(QShowEvent* event)
{
    TQVRDialog::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        Placement1->PlaceOnOpen();
    }
}
