#pragma once

#include "DialogsFixture.h"
#include "KeyVaultViewTest.h"

#include <memory>
#include <vector>

namespace Tarnwick::Testing {

// The application's windows and tab views offscreen in the Fusion style over their real view
// models and the fake vault service. Any warning that Qt or QML writes meanwhile fails the test;
// pictures go to <build>/screenshots in the light and the dark theme.
class DialogsWindowTest : public KeyVaultViewTest, public DialogsHub
{
public:
    // Keeps a view model until after the windows have gone, so no binding outlives it.
    template<typename T>
    T *Keep(std::unique_ptr<T> viewModel)
    {
        T *kept = viewModel.get();
        m_kept.push_back(std::move(viewModel));
        return kept;
    }

private:
    std::vector<std::unique_ptr<QObject>> m_kept;
};

} // namespace Tarnwick::Testing
