#pragma once
#include <string>

namespace skelvar {

inline constexpr const char* kShpReaderTitle = "Skelvar SHP file reader";
inline constexpr const char* kIncorrectGunTypeQuestion =
    "Setting found for gun type 'GUN_NewGimble' but incorrect gun type in SHP file, continue?";

// What the ship definition reader asks of the user: a Yes/No question with a
// warning icon and a title. The main window answers it with a message box;
// tests and the command line answer it themselves.
class ShpQuestionHost {
public:
    virtual ~ShpQuestionHost() = default;
    // True for Yes.
    virtual bool askYesNoWarning(const std::string& text, const std::string& title) = 0;
};

// Answers every question the same way and counts them.
class FixedShpAnswers : public ShpQuestionHost {
public:
    explicit FixedShpAnswers(bool answer) : answer_(answer) {}
    bool askYesNoWarning(const std::string&, const std::string&) override
    {
        ++asked_;
        return answer_;
    }
    int asked() const { return asked_; }

private:
    bool answer_;
    int asked_ = 0;
};

} // namespace skelvar
