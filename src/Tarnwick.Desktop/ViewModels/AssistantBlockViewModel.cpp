#include "AssistantBlockViewModel.h"

namespace Tarnwick::Desktop {

AssistantBlockViewModel::AssistantBlockViewModel(const AssistantBlock &block, QObject *parent)
    : ViewModelBase(parent), m_isCode(block.IsCode), m_language(block.Language), m_text(block.Text)
{
}

void AssistantBlockViewModel::Update(const AssistantBlock &block)
{
    m_isCode = block.IsCode;
    Announce(&AssistantBlockViewModel::isCodeChanged);
    SetProperty(m_language, block.Language, &AssistantBlockViewModel::languageChanged);
    SetProperty(m_text, block.Text, &AssistantBlockViewModel::textChanged);
}

} // namespace Tarnwick::Desktop
