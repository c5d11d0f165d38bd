#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/ui_host.h"

namespace skelvar {

// A UiHost without a window: records every message and question, answers
// questions from a queue (a default when the queue is empty), and returns
// queued file choices. Tests and `skelvar-cli run` use it.
class ScriptedUiHost : public UiHost {
public:
    struct Event {
        enum Kind { Message, Question, Info } kind;
        std::string text;
    };

    void showMessage(const std::string& text) override;
    MessageAnswer ask(const std::string& text, MessageButtons buttons) override;
    std::optional<ChosenFile> chooseOpenFile(const OpenFileRequest& request) override;
    std::optional<ChosenFile> chooseSaveFile(const OpenFileRequest& request) override;
    std::optional<long> chooseColour(long initial) override;
    void setStatus(StatusLabel label, const std::string& text) override;
    void setStatusPanel(int panel, const std::string& text) override;
    bool openTextFile(const std::string& path) override;

    // Records an information line (connect EventLog's info sink here).
    void info(const std::string& text);

    void queueAnswer(bool yes) { answers.push_back(yes); }
    void queueFile(ChosenFile file) { files.push_back(std::move(file)); }

    std::vector<std::string> messages;   // message boxes, in order
    std::vector<std::string> questions;  // questions asked, in order
    std::vector<Event> events;           // everything in order
    std::deque<bool> answers;            // next answers to questions (true = Yes/OK)
    bool defaultAnswer = false;          // when the queue is empty
    bool questionsWithoutAnswerFail = false; // count unanswered questions
    int unansweredQuestions = 0;
    std::deque<ChosenFile> files;
    std::deque<ChosenFile> saveFiles;           // next answers of save dialogs
    std::vector<OpenFileRequest> saveRequests;  // save dialogs shown, in order
    std::deque<long> colours;
    std::string statusText, statusText2;
    std::vector<std::string> statusPanels = std::vector<std::string>(4);
    std::vector<std::string> openedTextFiles;
    // Called for every event as it happens (the CLI prints them).
    std::function<void(const Event&)> onEvent;

private:
    void record(Event::Kind kind, const std::string& text);
};

} // namespace skelvar
