// The fixture of the tests that drive Tarnwick's main window: fresh forms over a settings folder of
// their own, with no command line and a scripted user interface answering for the user.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/userinterface.h"
#include "platform/commandline.h"
#include "platform/registry.h"
#include "support/testsupport.h"
#include "tarnwick/mainform.h"
#include "tarnwick/tarnwickapp.h"

namespace vc::test {

class TarnwickFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSettingsDirectory(settings.path());
        SetCommandLineArguments(std::vector<std::string>{});
        forms = std::make_unique<TTarnwickForms>();
        SetUserInterface(&ui);
    }
    void TearDown() override {
        SetUserInterface(nullptr);
        forms.reset();
        SetCommandLineArguments(std::vector<std::string>{});
        SetSettingsDirectory({});
    }
    Tmainform& W() { return *forms->Mainform(); }

    TempDir settings;
    TempDir files;
    TScriptedUserInterface ui;
    std::unique_ptr<TTarnwickForms> forms;
};

}  // namespace vc::test
