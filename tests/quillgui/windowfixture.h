// The editor window of a test: settings in a private folder, no command line, a window of a fixed
// size in the mode and with the rows asked for.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/commandline.h"
#include "platform/registry.h"
#include "quillmere/window/quillmainform.h"

namespace vc::quill {

class QuillWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings_.isValid());
        SetSettingsDirectory(std::filesystem::path(settings_.path().toStdString()));
        SetCommandLineArguments(std::vector<std::string>{});
    }
    void TearDown() override {
        form_.reset();
        SetSettingsDirectory({});
        SetCommandLineArguments(std::vector<std::string>{});
    }
    Tmainform& Form(int mode, const TStringList& rows = {std::string(1, static_cast<char>(item::Cursor))}) {
        form_ = std::make_unique<Tmainform>();
        form_->resize(640, 400);
        form_->SetEditorMode(mode);
        form_->Document().SetRows(rows);
        form_->Relayout();
        return *form_;
    }

    QTemporaryDir settings_;
    std::unique_ptr<Tmainform> form_;
};

}  // namespace vc::quill
