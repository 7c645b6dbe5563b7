#pragma once

#include "AssistantBlocks.h"
#include "ViewModelBase.h"

#include <QtQmlIntegration>

namespace Tarnwick::Desktop {

// One block of a shown answer. Kept and updated in place while the answer streams in, and the
// texts announce only a real change, so the blocks that are complete do not render again
// while the last one grows.
class AssistantBlockViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the conversation's entries.")
    Q_PROPERTY(bool isCode READ IsCode NOTIFY isCodeChanged)
    Q_PROPERTY(QString language READ Language NOTIFY languageChanged)
    Q_PROPERTY(QString text READ Text NOTIFY textChanged)

public:
    explicit AssistantBlockViewModel(const AssistantBlock &block, QObject *parent = nullptr);

    bool IsCode() const { return m_isCode; }
    QString Language() const { return m_language; }
    QString Text() const { return m_text; }

    // Takes the new block's values; isCode is announced every time.
    void Update(const AssistantBlock &block);

signals:
    void isCodeChanged();
    void languageChanged();
    void textChanged();

private:
    bool m_isCode = false;
    QString m_language;
    QString m_text;
};

} // namespace Tarnwick::Desktop
