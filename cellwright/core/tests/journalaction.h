// An undoable action for the undo tests that writes what happens to it
// ("do a", "undo a", "discard a", "delete a") into a journal.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cellwright/core/editoractions.h"

class JournalAction : public IEditorAction
{
public:
    JournalAction(std::vector<std::string>& journal, std::string name, bool viewOnly = false, bool effect = true)
        : m_Journal(journal), m_Name(std::move(name)), m_bViewOnly(viewOnly), m_bEffect(effect)
    {
    }
    ~JournalAction() override { m_Journal.push_back("delete " + m_Name); }

    void Do() override { m_Journal.push_back("do " + m_Name); }
    void Undo() override { m_Journal.push_back("undo " + m_Name); }
    CUtlText GetName() const override { return m_Name.c_str(); }
    bool HasEffect() const override { return m_bEffect; }
    void OnDiscard() override { m_Journal.push_back("discard " + m_Name); }
    bool IsViewOnly() const override { return m_bViewOnly; }

private:
    std::vector<std::string>& m_Journal;
    std::string m_Name;
    bool m_bViewOnly;
    bool m_bEffect;
};
