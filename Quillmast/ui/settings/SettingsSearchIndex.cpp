/*
 * Turns the widgets of a settings page into searchable entries. A walk over the widget tree first
 * sorts what it finds into headings, labels, controls and tables with their rectangles. An indexer
 * then pairs them by position alone: a control takes its title from its own text or the label to
 * its left, a note joins the entry before it, and the nearest heading above names the section.
 * Texts are folded last, once every note has been attached. Table rows are read by a function the
 * caller passes in; modelRowTexts reads them from the model.
 */
#include "Quillmast/ui/settings/SettingsSearchIndex.h"

#include "Quillmast/model/settings/SettingsSearchText.h"
#include "Quillmast/ui/settings/SettingsSearchField.h"
#include "Quillmast/ui/settings/SettingsSearchFlash.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace {

// Rows past this number are left out of the text that modelRowTexts returns.
constexpr int maxTableRows = 5000;
constexpr int maxTitleLength = 90;

using Position = QPair<int, int>;
using Entries = QList<std::shared_ptr<SettingsSearchEntry>>;

Position positionOf(const QRect& rect)
{
    return {rect.top(), rect.left()};
}

struct Found
{
    QWidget* widget;
    QRect rect;
};

// Collects the widgets below root with rectangles in root's coordinates. The geometry is read as
// it stands, so the layout must have placed the widgets before the walk.
struct Walk
{
    QWidget* root;
    QList<QPair<int, QString>> headings;
    QList<Found> labels;
    QList<Found> controls;
    QList<Found> tables;

    void visit(QWidget* parent)
    {
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            // isHidden is true only for widgets hidden explicitly, so a page that has not been
            // shown yet is still indexed. The flash frame is only an overlay.
            if (!widget || widget->isWindow() || widget->isHidden() || qobject_cast<SettingsSearchFlash*>(widget))
                continue;
            const QRect rect(widget->mapTo(root, QPoint(0, 0)), widget->size());
            if (auto* table = qobject_cast<QAbstractItemView*>(widget)) {
                tables.append({table, rect});
            } else if (qobject_cast<SettingsSearchField*>(widget) || qobject_cast<QScrollBar*>(widget)) {
                // A search field is also a QLineEdit and a scroll bar a QAbstractSlider, so both
                // must be ruled out before isControl is asked.
                continue;
            } else if (auto* label = qobject_cast<QLabel*>(widget)) {
                const QString text = label->text().trimmed();
                if (text.isEmpty())
                    continue;
                // Boldness alone makes a label a heading: it names a section and gets no entry of
                // its own.
                if (label->font().bold())
                    headings.append({rect.top(), text});
                else
                    labels.append({label, rect});
            } else if (isControl(widget)) {
                // Not entered any further, so the line edit inside a spin box or an editable
                // pop-up is not indexed a second time.
                controls.append({widget, rect});
            } else {
                visit(widget);
            }
        }
    }

    static bool isControl(QWidget* widget)
    {
        return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget)
            || qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSlider*>(widget)
            || qobject_cast<QAbstractSpinBox*>(widget);
    }
};

QString buttonTitle(const QAbstractButton* button)
{
    // Doubled ampersands are parked as a control character while the single ones are removed:
    // "Save && &Quit" becomes "Save & Quit".
    QString title = button->text();
    // A mnemonic marker is not part of what the user reads.
    title.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    title.remove(QLatin1Char('&'));
    title.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return title;
}

class TabIndexer
{
public:
    // Sorts the walk's lists in place and keeps a reference, so the walk must outlive the indexer.
    // Labels keep their order, as m_usedLabels and m_entryOfLabel refer to them by index.
    TabIndexer(Walk& walk, const QString& identifier, const QString& page)
        : m_walk(walk)
        , m_identifier(identifier)
        , m_page(page)
    {
        std::stable_sort(m_walk.headings.begin(), m_walk.headings.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::stable_sort(m_walk.controls.begin(), m_walk.controls.end(), [](const Found& a, const Found& b) {
            return positionOf(a.rect) < positionOf(b.rect);
        });
    }

    Entries run(const SettingsSearchIndex::RowTexts& rowTexts)
    {
        // Controls go first because they claim their row labels; the labels left over are then
        // attached to the entries the controls made.
        for (const Found& control : std::as_const(m_walk.controls))
            addControl(control);
        addFreeLabels();
        for (const Found& table : std::as_const(m_walk.tables))
            addTable(table, rowTexts);
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const auto& a, const auto& b) { return a->sortKey < b->sortKey; });
        for (const auto& entry : std::as_const(m_entries)) {
            const QStringList parts = QStringList{entry->page, entry->section, entry->label} + entry->help + entry->extra;
            entry->searchText = SettingsSearchText::fold(parts.join(QLatin1Char(' ')));
        }
        return m_entries;
    }

private:
    std::shared_ptr<SettingsSearchEntry> makeEntry(const QRect& rect)
    {
        auto entry = std::make_shared<SettingsSearchEntry>();
        entry->tabIdentifier = m_identifier;
        entry->page = m_page;
        entry->section = section(rect);
        entry->sortKey = positionOf(rect);
        return entry;
    }

    // Searches the headings from the bottom up for the first that starts no lower than 2 pixels
    // below the top of rect. For a control at 100 a heading at 102 counts and one at 103 does not.
    // Horizontal position plays no part.
    QString section(const QRect& rect) const
    {
        for (auto it = m_walk.headings.crbegin(); it != m_walk.headings.crend(); ++it) {
            if (it->first <= rect.top() + 2)
                return SettingsSearchIndex::cleanSearchLabel(it->second);
        }
        return {};
    }

    // Finds the label to the left of a control, or -1. Their middles may differ by half the taller
    // height, and the gap must be from -4 to 259 pixels: a label ending at 120 suits a control
    // starting at 128. Of several, the one ending furthest right wins, being the closest. The
    // right end is computed from left and width because QRect::right() is one less.
    qsizetype rowLabel(const QRect& control) const
    {
        qsizetype best = -1;
        for (qsizetype i = 0; i < m_walk.labels.size(); ++i) {
            const QRect& label = m_walk.labels.at(i).rect;
            const double middles = std::abs(label.center().y() - control.center().y());
            const int labelRight = label.left() + label.width();
            if (middles > std::max(label.height(), control.height()) / 2.0)
                continue;
            if (labelRight > control.left() + 4 || control.left() - labelRight >= 260)
                continue;
            if (best < 0 || labelRight > m_walk.labels.at(best).rect.left() + m_walk.labels.at(best).rect.width())
                best = i;
        }
        return best;
    }

    // Titles a control by its button text, else its row label, else its placeholder, else the
    // first sentence of its tool tip. A control with none of these gets no entry.
    void addControl(const Found& control)
    {
        QString title;
        QStringList extra;
        if (auto* popup = qobject_cast<QComboBox*>(control.widget)) {
            for (int i = 0; i < popup->count(); ++i)
                extra.append(popup->itemText(i));
        } else if (auto* button = qobject_cast<QAbstractButton*>(control.widget)) {
            title = SettingsSearchIndex::cleanSearchLabel(buttonTitle(button));
        }
        QString toolTip = control.widget->toolTip();
        const qsizetype labelIndex = rowLabel(control.rect);
        // Marked as used even when the button has a text of its own, so that the label is not also
        // indexed as a note.
        if (labelIndex >= 0)
            m_usedLabels.insert(labelIndex);
        const QString labelText
            = labelIndex >= 0 ? static_cast<QLabel*>(m_walk.labels.at(labelIndex).widget)->text() : QString();
        bool titledByLabel = false;
        if (!title.isEmpty()) {
            if (labelIndex >= 0)
                extra.append(labelText);
        } else if (labelIndex >= 0) {
            // Another untitled control on the same label adds its items and tool tip to the first
            // one's entry, so a row of two pop-ups gives one result, which points at the first.
            if (const auto earlier = m_entryOfLabel.value(labelIndex)) {
                earlier->extra.append(extra);
                if (!toolTip.isEmpty())
                    earlier->help.append(toolTip);
                return;
            }
            title = SettingsSearchIndex::cleanSearchLabel(labelText);
            titledByLabel = true;
        } else {
            auto* field = qobject_cast<QLineEdit*>(control.widget);
            if (field && !field->placeholderText().isEmpty()) {
                title = SettingsSearchIndex::cleanSearchLabel(field->placeholderText());
            } else if (toolTip.isEmpty()) {
                return;
            } else {
                // Only the text before the first full stop followed by a space becomes the title;
                // without one it is the whole tool tip.
                const qsizetype stop = toolTip.indexOf(QStringLiteral(". "));
                title = SettingsSearchIndex::cleanSearchLabel(stop >= 0 ? toolTip.left(stop) : toolTip);
                toolTip.clear();
            }
        }
        if (title.isEmpty())
            return;
        auto entry = makeEntry(control.rect);
        entry->label = title;
        entry->extra = extra;
        if (!toolTip.isEmpty())
            entry->help.append(toolTip);
        entry->target = control.widget;
        m_entries.append(entry);
        // Only a title taken from the label is recorded. A pop-up that follows a check box with
        // its own text therefore still gets an entry.
        if (titledByLabel)
            m_entryOfLabel.insert(labelIndex, entry);
    }

    // Gives each unclaimed label to the last entry of its section that does not come after it in
    // (top, left) order. With controls at tops 40 and 80, a note at 100 goes to the second. A note
    // without such an entry becomes one itself and can own the notes below it, which is why they
    // are handled from top to bottom.
    void addFreeLabels()
    {
        QList<Found> free;
        for (qsizetype i = 0; i < m_walk.labels.size(); ++i) {
            if (!m_usedLabels.contains(i))
                free.append(m_walk.labels.at(i));
        }
        std::stable_sort(free.begin(), free.end(),
                         [](const Found& a, const Found& b) { return positionOf(a.rect) < positionOf(b.rect); });
        for (const Found& label : std::as_const(free)) {
            const QString raw = static_cast<QLabel*>(label.widget)->text();
            const QString labelSection = section(label.rect);
            std::shared_ptr<SettingsSearchEntry> owner;
            for (const auto& candidate : std::as_const(m_entries)) {
                if (candidate->isTable || candidate->section != labelSection || !candidate->target)
                    continue;
                if (candidate->sortKey > positionOf(label.rect))
                    continue;
                if (!owner || candidate->sortKey > owner->sortKey)
                    owner = candidate;
            }
            if (owner) {
                owner->help.append(raw);
                continue;
            }
            auto entry = makeEntry(label.rect);
            entry->label = SettingsSearchIndex::cleanSearchLabel(raw);
            // The title holds just the shortened first line, so the full text is kept here to be
            // searchable.
            entry->help.append(raw);
            entry->target = label.widget;
            m_entries.append(entry);
        }
    }

    void addTable(const Found& found, const SettingsSearchIndex::RowTexts& rowTexts)
    {
        auto* table = static_cast<QAbstractItemView*>(found.widget);
        auto entry = makeEntry(found.rect);
        entry->target = table;
        entry->table = table;
        entry->isTable = true;
        // Row texts stay apart from searchText, so that matching rows can be counted one by one.
        entry->tableRows = rowTexts(table);
        m_entries.append(entry);
    }

    Walk& m_walk;
    const QString m_identifier;
    const QString m_page;
    Entries m_entries;
    QSet<qsizetype> m_usedLabels;
    QHash<qsizetype, std::shared_ptr<SettingsSearchEntry>> m_entryOfLabel;
};

}  // namespace

// Root must be an ancestor of all that is indexed, since positions are mapped to it; it gets no
// entry itself.
Entries SettingsSearchIndex::indexTab(QWidget* root, const QString& identifier, const QString& page,
                                      const RowTexts& rowTexts)
{
    Walk walk{root, {}, {}, {}, {}};
    walk.visit(root);
    return TabIndexer(walk, identifier, page).run(rowTexts);
}

QString SettingsSearchIndex::cleanSearchLabel(const QString& text)
{
    const auto trimmed = [](QString s) {
        qsizetype start = 0;
        while (start < s.size() && (s.at(start) == u' ' || s.at(start) == u'\t'))
            ++start;
        qsizetype end = s.size();
        while (end > start && (s.at(end - 1) == u' ' || s.at(end - 1) == u'\t'))
            --end;
        return s.mid(start, end - start);
    };
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    QString clean = trimmed(newline >= 0 ? text.left(newline) : text);
    // Each suffix is removed at most once and in this order, so "Wait:..." loses both endings
    // while "Wait...:" loses only the colon.
    for (const QString &suffix : {QStringLiteral("…"), QStringLiteral("..."), QStringLiteral(":")}) {
        if (clean.endsWith(suffix))
            clean.chop(suffix.size());
    }
    // Trimmed again because a suffix may follow a space: "Speed :" leaves "Speed " behind.
    clean = trimmed(clean);
    // A title of 90 characters stays whole; one of 91 is cut to its first 87 and an ellipsis.
    if (clean.size() > maxTitleLength)
        clean = clean.left(maxTitleLength - 3) + QStringLiteral("…");
    return clean;
}

// Gives one folded string per row directly under the view's root index, so a position in the list
// is the row number; a row without text keeps its place as an empty string. Without a model the
// list is empty.
QStringList SettingsSearchIndex::modelRowTexts(QAbstractItemView* table)
{
    QStringList rows;
    QAbstractItemModel* model = table->model();
    if (!model)
        return rows;
    const int count = std::min(model->rowCount(table->rootIndex()), maxTableRows);
    const int columns = model->columnCount(table->rootIndex());
    for (int row = 0; row < count; ++row) {
        QStringList parts;
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model->index(row, column, table->rootIndex());
            // A widget set on the cell covers the model's text, so what the widget shows is taken
            // instead.
            if (QWidget* cell = table->indexWidget(index)) {
                collectSearchText(cell, parts);
                continue;
            }
            const QVariant value = index.data(Qt::DisplayRole);
            if (value.isValid())
                parts.append(value.toString());
        }
        rows.append(SettingsSearchText::fold(parts.join(QLatin1Char(' '))));
    }
    return rows;
}

// Appends the text of the widget and then of its descendants, so a cell holding a container with
// several controls yields them all. Of a pop-up it takes the current item, unlike addControl,
// which lists every item.
void SettingsSearchIndex::collectSearchText(QWidget* widget, QStringList& into)
{
    if (auto* popup = qobject_cast<QComboBox*>(widget))
        into.append(popup->currentText());
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        into.append(buttonTitle(button));
    else if (auto* label = qobject_cast<QLabel*>(widget))
        into.append(label->text());
    else if (auto* field = qobject_cast<QLineEdit*>(widget))
        into.append(field->text());
    for (QObject* child : widget->children()) {
        if (auto* childWidget = qobject_cast<QWidget*>(child))
            collectSearchText(childWidget, into);
    }
}
