// What the model and format layers ask or tell the user goes through this interface: the programs
// implement it with dialogs, tests with a script of answers. No Qt here.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace vc {

enum class TAnswer { Yes, No, Cancel };

class TUserInterface {
public:
    virtual ~TUserInterface() = default;
    // A plain message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A question with Yes/No (withCancel false) or Yes/No/Cancel buttons; Cancel is the default.
    virtual TAnswer Ask(const std::string& text, bool withCancel) = 0;
    // A question with Yes and Cancel buttons only (go on or not); Cancel is the default. Without
    // an own form it is asked with Yes, No and Cancel, and No counts as Cancel.
    virtual TAnswer AskYesCancel(const std::string& text) {
        return Ask(text, true) == TAnswer::Yes ? TAnswer::Yes : TAnswer::Cancel;
    }
};

// The progress bar handed to readers and writers; all of its calls may be ignored.
class TProgress {
public:
    virtual ~TProgress() = default;
    virtual void SetMax(int64_t max) = 0;
    virtual void SetPosition(int64_t position) = 0;
    // Polled between steps of long operations.
    virtual bool StopRequested() { return false; }
};

// What the user is told of an exception that stopped an operation: "Internal error!" and the
// exception's own text, when it has one.
std::string ExceptionMessage(const std::exception* error);

// The interface in force; by default messages go nowhere and questions are answered Cancel.
TUserInterface& UserInterface();
// Installs an interface (nullptr restores the silent default); the caller keeps ownership.
void SetUserInterface(TUserInterface* ui);

// Stands, for its life, in front of the interface in force: hands everything on and notes whether
// the user was told or asked anything, so that a caller can tell of a failure nobody spoke of.
class TTellingUserInterface : public TUserInterface {
public:
    TTellingUserInterface() : inner_(UserInterface()) { SetUserInterface(this); }
    ~TTellingUserInterface() override { SetUserInterface(&inner_); }
    TTellingUserInterface(const TTellingUserInterface&) = delete;
    TTellingUserInterface& operator=(const TTellingUserInterface&) = delete;

    void ShowMessage(const std::string& text) override {
        told = true;
        inner_.ShowMessage(text);
    }
    TAnswer Ask(const std::string& text, bool withCancel) override {
        told = true;
        return inner_.Ask(text, withCancel);
    }

    bool told = false;

private:
    TUserInterface& inner_;
};

// A scripted interface for tests: records every text and answers from a queue (Cancel when empty).
class TScriptedUserInterface : public TUserInterface {
public:
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<TAnswer> answers;
    // The questions of those asked with Yes and Cancel only.
    std::vector<std::string> yesCancelQuestions;

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    TAnswer Ask(const std::string& text, bool) override {
        questions.push_back(text);
        if (answers.empty()) return TAnswer::Cancel;
        TAnswer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    TAnswer AskYesCancel(const std::string& text) override {
        yesCancelQuestions.push_back(text);
        return TUserInterface::AskYesCancel(text);
    }
};

// Installs an interface for the life of a scope (tests).
class TUserInterfaceScope {
public:
    explicit TUserInterfaceScope(TUserInterface& ui) { SetUserInterface(&ui); }
    ~TUserInterfaceScope() { SetUserInterface(nullptr); }
    TUserInterfaceScope(const TUserInterfaceScope&) = delete;
    TUserInterfaceScope& operator=(const TUserInterfaceScope&) = delete;
};

}  // namespace vc
