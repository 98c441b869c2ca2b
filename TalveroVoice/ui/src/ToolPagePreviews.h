#pragma once
// Screenshot fixtures of the models page (and the other tool pages as they
// come): each a new top-level widget over an in-memory core. Main thread only.

class QWidget;

namespace talvero::ui {

QWidget* makeModelsPreview();
QWidget* makeVocabularyPreview();
QWidget* makeVocabularyEditorPreview();
// An Add of a term already listed.
QWidget* makeVocabularyDuplicatePreview();
// A term and a spelling hundreds of letters long among the others.
QWidget* makeVocabularyLongTermPreview();
QWidget* makeStylePreview();

}  // namespace talvero::ui
