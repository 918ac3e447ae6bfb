#pragma once
// The specialities and groups the document and rating fixtures share: "Программирование"
// (1, "П") with the groups "П-11" (1, first year) and "П-21" (2, second year),
// "Экономика" (2, "Э") with "Э-11" (3, first year), and "Право" (3, "Пр") without
// groups.

// Writes them into gDatabase through FillStatement.
void FillSpecialitiesAndGroups();
