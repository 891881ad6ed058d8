#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A short message shown for a few seconds just under a field, in the field's parent: why what
    was typed there was refused and what the field takes. Clicks pass through it. */
class FieldHint : public juce::Component, private juce::Timer
{
public:
    FieldHint();
    ~FieldHint() override;

    /** Shows text under field (above it when there is no room below), replacing any text shown,
        and hides it again after showMilliseconds. The field must have a parent. */
    void show (juce::Component& field, const juce::String& text);
    void hide();

    const juce::String& getText() const noexcept { return text; }

    /** Refuses, in a text editor, what is not made of allowed characters: a typed key is not
        taken (the text and its selection stay as they were), a pasted text not at all; either
        way the hint shows refusal under field. */
    class CharacterFilter : public juce::TextEditor::InputFilter, private juce::KeyListener
    {
    public:
        /** Gives editor a new filter, which it owns. */
        static void attach (juce::TextEditor& editor, FieldHint& hint, juce::Component& field, juce::String allowed,
                            juce::String refusal);

        juce::String filterNewText (juce::TextEditor&, const juce::String& newInput) override;

    private:
        CharacterFilter (FieldHint& hint, juce::Component& field, juce::String allowed, juce::String refusal);
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
        void sayWhy();

        juce::Component::SafePointer<FieldHint> hint;
        juce::Component::SafePointer<juce::Component> field;
        const juce::String allowed, refusal;
    };

    void paint (juce::Graphics& g) override;

    static constexpr int showMilliseconds = 4000;

private:
    void timerCallback() override;

    juce::String text;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FieldHint)
};
