/*
 * Sets up line edits that commit their text when they lose the keyboard focus, plus digit-only
 * number fields. OnFocusLoss attaches a FocusLossFilter owned by the field. WireEntryField and
 * WireNumberField give it a commit step that writes a value back into the field and then runs
 * `after`.
 */
#include "wedge_setup/ui/pages/EntryField.h"

#include "wedge_setup/core/EntryNotation.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace velmora::keyloom {

namespace {

class FocusLossFilter : public QObject {
public:
    // Parenting to the field makes Qt delete the filter along with the field.
    FocusLossFilter(QLineEdit* field, std::function<void()> commit) : QObject(field), commit_(std::move(commit))
    {
        field->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A popup focus loss, such as the context menu opening, leaves the editing open, so
        // nothing is committed then.
        if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            commit_();
        // The base class returns false, so the focus-out event still reaches the field.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> commit_;
};

} // namespace

void OnFocusLoss(QLineEdit* field, std::function<void()> commit)
{
    // The field owns the filter as its parent, so nothing keeps this pointer.
    new FocusLossFilter(field, std::move(commit));
}

void WireEntryField(QLineEdit* field, std::function<std::span<uint8_t>()> deviceField, int storeMax,
                    std::function<void()> after)
{
    // `deviceField` is called again at each commit, not once here, so the span it returns is
    // always the current one.
    OnFocusLoss(field, [field, deviceField = std::move(deviceField), storeMax, after = std::move(after)] {
        field->setText(CommitEntryField(field->text(), deviceField(), storeMax));
        if (after)
            after();
    });
}

void ShowEntryField(QLineEdit* field, std::span<const uint8_t> deviceField)
{
    field->setText(ShowEntryField(deviceField));
}

void MakeNumberField(QLineEdit* field, int maxChars)
{
    field->setMaxLength(maxChars);
    // `[0-9]*` also accepts empty text, so `commit` can receive an empty string.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
}

void WireNumberField(QLineEdit* field, std::function<int(const QString&)> commit, std::function<void()> after)
{
    OnFocusLoss(field, [field, commit = std::move(commit), after = std::move(after)] {
        field->setText(QString::number(commit(field->text())));
        if (after)
            after();
    });
}

} // namespace velmora::keyloom
