#pragma once
// A scripted Dialogs for tests: records every box and dialog it was asked for
// and answers from queues set up by the test. With an empty queue a box
// answers with its default button and a file dialog is cancelled.

#include <deque>
#include <functional>
#include <vector>

#include "platform/dialogs.h"

namespace divere {

class FakeDialogs : public Dialogs {
 public:
  struct Message {
    MessageKind Kind;
    std::string Text;
    MessageButtons Buttons;
    DialogButton Default;
    std::string Detail;
  };

  using Dialogs::MessageBox;
  DialogButton MessageBox(MessageKind kind, const std::string& text, MessageButtons buttons,
                          DialogButton defaultButton, const std::string& detail) override {
    Messages.push_back({kind, text, buttons, defaultButton, detail});
    if (OnMessage) OnMessage(Messages.back());
    if (Answers.empty()) return defaultButton;
    const DialogButton answer = Answers.front();
    Answers.pop_front();
    return answer;
  }

  std::optional<std::filesystem::path> OpenFile(const FileDialogRequest& request) override {
    OpenRequests.push_back(request);
    if (OnFileDialog) OnFileDialog(request);
    return Take(OpenAnswers);
  }
  std::optional<std::filesystem::path> SaveFile(const FileDialogRequest& request) override {
    SaveRequests.push_back(request);
    if (OnFileDialog) OnFileDialog(request);
    if (request.ChosenFilter) {
      *request.ChosenFilter = request.FilterIndex;
      if (!SaveFilterAnswers.empty()) {
        *request.ChosenFilter = SaveFilterAnswers.front();
        SaveFilterAnswers.pop_front();
      }
    }
    return Take(SaveAnswers);
  }

  std::optional<std::filesystem::path> ChooseFolder(const FileDialogRequest& request) override {
    FolderRequests.push_back(request);
    if (OnFileDialog) OnFileDialog(request);
    return Take(FolderAnswers);
  }

  // What was asked.
  std::vector<Message> Messages;
  std::vector<FileDialogRequest> OpenRequests;
  std::vector<FileDialogRequest> SaveRequests;
  std::vector<FileDialogRequest> FolderRequests;
  // What to answer, in order.
  std::deque<DialogButton> Answers;
  std::deque<std::optional<std::filesystem::path>> OpenAnswers;
  std::deque<std::optional<std::filesystem::path>> SaveAnswers;
  // The filter a save dialog reports as chosen; with none, the one it was
  // opened with.
  std::deque<int> SaveFilterAnswers;
  std::deque<std::optional<std::filesystem::path>> FolderAnswers;
  // Runs while a box is "shown", as the real box's event loop would run.
  std::function<void(const Message&)> OnMessage;
  std::function<void(const FileDialogRequest&)> OnFileDialog;

 private:
  static std::optional<std::filesystem::path> Take(std::deque<std::optional<std::filesystem::path>>& q) {
    if (q.empty()) return std::nullopt;
    auto answer = q.front();
    q.pop_front();
    return answer;
  }
};

}  // namespace divere
