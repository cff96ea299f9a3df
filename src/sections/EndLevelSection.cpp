#include "sections/EndLevelSection.h"

#include "engine/core/Field.h"
#include "engine/core/TypeRegistry.h"

CONTORT_COMPONENT(EndLevelSection);

void EndLevelSection::Reflect(engine::FieldVisitor& v) { v("sectionId", sectionId); }
