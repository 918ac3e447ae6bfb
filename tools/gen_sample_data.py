#!/usr/bin/env python3
"""Generator of the sample records that a new database is filled with.

Writes ten texts into resources/sample/ (next to this tools/ folder):
SPPREP, SPGRUP, SPPRED, SPOTD, SPNAGR, SPSTUD, UROKI, USP, POS and RASP,
each as "<TABLE>.txt".  A text is one string of values separated by
apostrophes, row after row, the values of a row in the order of the
table's field list (see FIELDS below).  An empty value leaves its field
unset.  Keys are position numbers: the n-th teacher row is teacher n, the
n-th group row is group n, and so on, all counted from 1.  Dates are
written "dd.MM.yyyy", flags "0"/"1".  UTF-8, no trailing newline.

Everything here is invented: the college, its people and its timetable.

The generator is deterministic (fixed seed, no dependence on hash order):
running it twice produces byte-identical files.  Before anything is
written, every count and relation the program relies on is checked; a
failed check aborts with an AssertionError and nothing is written.

Usage:  python3 tools/gen_sample_data.py [output-folder]
"""

import datetime as dt
import os
import sys
import random
from collections import Counter, defaultdict

SEED = 20220901

# ---------------------------------------------------------------------------
# Field lists (order of the values in a row) and the kind of each field.
# Kinds: ("T", n) text of at most n characters, "M" memo, "L" long,
# "I" integer, "B" byte, "F" flag, "D" date.
# ---------------------------------------------------------------------------

FIELDS = {
    "SPPREP": [("FAMIO", ("T", 255)), ("MEMO", ("T", 50)), ("TABNOM", ("T", 10))],
    "SPGRUP": [("IDO", "L"), ("MEMO", ("T", 50)), ("IDP", "L"), ("IG", "I"),
               ("KURS", "I"), ("FINAL", "F"), ("NAIM", ("T", 30))],
    "SPPRED": [("Naim", ("T", 255)), ("KOD", ("T", 20)), ("MEMO", ("T", 255))],
    "SPOTD": [("Naim", ("T", 255)), ("KOD", ("T", 12)), ("SOKR", ("T", 30))],
    "SPNAGR": [("IDP", "L"), ("IDG", "L"), ("IDD", "L"), ("IDT", "L"),
               ("CHSEM", "I"), ("DATNN", "D"), ("DATKK", "D"), ("CH", "I"),
               ("IDGG", "B"), ("MEMO", ("T", 50)), ("PRAKT", "F"),
               ("WITHD", "F"), ("IDZ", "L"), ("IDNN", "L"), ("NO_CALC", "F")],
    "SPSTUD": [("IDG", "L"), ("IDGG", "L"), ("D_R", "D"), ("DOC", ("T", 255)),
               ("KURS", "M"), ("POL", "F"), ("FAM", ("T", 50)),
               ("IM", ("T", 50)), ("OTCH", ("T", 50)), ("MEMO", ("T", 50)),
               ("ADR", ("T", 255)), ("TEL", ("T", 255))],
    "UROKI": [("DAT", "D"), ("UR", "I"), ("IDP", "L"), ("IDG", "L"),
              ("IDGG", "B"), ("IDA", "L"), ("IDD", "L"), ("IDN", "L"),
              ("IDR", "L"), ("ZP", "F"), ("MORE", "F"), ("HAND", "F")],
    "USP": [("ID", "L"), ("IDD", "L"), ("OC", "B"), ("DAT", "D"),
            ("it", "F"), ("TEK", "F")],
    "POS": [("ID", "L"), ("uv", "B"), ("nuv", "B"), ("dat", "D"), ("UR", "I"),
            ("IDD", "L"), ("IDDG", "L")],
    "RASP": [("SelKab", "F"), ("LockOR", "F"), ("DATR", "D"), ("URNUL", "F"),
             ("PrZap", "F"), ("NAIM", ("T", 100)), ("DIR_D", ("T", 50)),
             ("DIR_FIO", ("T", 50)), ("OTV_D", ("T", 50)),
             ("OTV_FIO", ("T", 50)), ("DIR_P", "F"), ("OTV_P", "F"),
             ("TIME_P", "F"), ("DEL_STR", "F"), ("ULAST", "F"), ("UDAY", "I"),
             ("NO_CALC", "F"), ("ADR", ("T", 255)), ("AUD_GR", "F"),
             ("MNJ", "B"), ("AvtSave", "F"), ("Uroki", "F"),
             ("APPMAJOR", "L"), ("APPMINOR", "L"), ("APPREVISION", "L")],
}

TABLE_ORDER = ["SPPREP", "SPGRUP", "SPPRED", "SPOTD", "SPNAGR", "SPSTUD",
               "UROKI", "USP", "POS", "RASP"]

EXPECTED_ROWS = {"SPPREP": 57, "SPGRUP": 25, "SPPRED": 84, "SPOTD": 4,
                 "SPNAGR": 351, "SPSTUD": 99, "UROKI": 7787, "USP": 2039,
                 "POS": 179, "RASP": 1}

# ---------------------------------------------------------------------------
# Calendar of the autumn half-year.
# ---------------------------------------------------------------------------

D = dt.date
PERIOD_START = D(2022, 9, 1)
PERIOD_END = D(2022, 12, 29)
HOLIDAYS = {D(2022, 11, 4)}          # national holiday, a Friday
FINAL_GRADE_DAY = D(2022, 12, 29)    # final grades are put on the last day
STUDY_DAYS_EXPECTED = 102


def study_days():
    """Monday to Saturday, 1 Sep .. 29 Dec 2022, without holidays."""
    days, d = [], PERIOD_START
    while d <= PERIOD_END:
        if d.weekday() < 6 and d not in HOLIDAYS:
            days.append(d)
        d += dt.timedelta(days=1)
    return days


def fmt_date(d):
    return d.strftime("%d.%m.%Y")


# ---------------------------------------------------------------------------
# Directories: specialities, subjects, curricula.
# ---------------------------------------------------------------------------

# (name, code, one-letter short name, groups per year of study)
SPECIALITIES = [
    ("Программирование в компьютерных системах", "090305", "П", [3, 3, 3, 3]),
    ("Экономика и бухгалтерский учёт", "080117", "Э", [2, 1, 1, 1]),
    ("Техническое обслуживание и ремонт автомобильного транспорта",
     "070211", "А", [2, 1, 1, 1]),
    ("Гостиничный сервис", "040123", "Г", [1, 1, 1]),
]

# Subjects with the teachers' field ("category") that teaches them.
SUBJECTS = [
    # general education, first year
    ("Русский язык", "ru"), ("Литература", "ru"), ("Родная литература", "ru"),
    ("Иностранный язык", "fl"), ("История", "hist"), ("Обществознание", "hist"),
    ("Математика", "math"), ("Информатика", "inf"), ("Физика", "sci"),
    ("Химия", "sci"), ("Биология", "sci"), ("География", "sci"),
    ("Естествознание", "sci"), ("Астрономия", "sci"),
    ("Физическая культура", "pe"), ("ОБЖ", "safe"),
    ("Индивидуальный проект", "hist"),
    # general subjects of the upper years
    ("Основы философии", "hist"), ("Психология общения", "hist"),
    ("Иностранный язык в проф. деятельности", "fl"),
    ("Русский язык и культура речи", "ru"),
    ("Элементы высшей математики", "math"),
    ("Теория вероятностей и мат. статистика", "math"),
    ("Дискретная математика", "math"), ("Численные методы", "math"),
    ("Экологические основы природопользования", "sci"),
    ("Безопасность жизнедеятельности", "safe"), ("Охрана труда", "safe"),
    ("Правовое обеспечение проф. деятельности", "hist"),
    ("Экономика организации", "eco"), ("Менеджмент", "eco"),
    ("Информационные технологии", "inf"), ("ИТ в проф. деятельности", "inf"),
    # programming
    ("Операционные системы", "prog"), ("Архитектура аппаратных средств", "prog"),
    ("Основы алгоритмизации и программирования", "prog"),
    ("Основы проектирования баз данных", "prog"), ("Компьютерные сети", "prog"),
    ("Технология разработки ПО", "prog"),
    ("Инструментальные средства разработки ПО", "prog"),
    ("Web-программирование", "prog"), ("Системное программирование", "prog"),
    ("Прикладное программирование", "prog"),
    ("Математическое моделирование", "prog"),
    ("Стандартизация и сертификация ПО", "prog"), ("Тестирование ПО", "prog"),
    ("Разработка мобильных приложений", "prog"),
    ("Компьютерная графика", "prog"), ("Учебная практика", "prog"),
    # economics and accounting
    ("Основы бухгалтерского учёта", "eco"), ("Бухгалтерский учёт", "eco"),
    ("Налоги и налогообложение", "eco"),
    ("Финансы, денежное обращение и кредит", "eco"), ("Статистика", "eco"),
    ("Аудит", "eco"), ("Документационное обеспечение управления", "eco"),
    ("Анализ финансово-хозяйственной деятельности", "eco"),
    ("Экономическая теория", "eco"),
    ("Учёт источников формирования имущества", "eco"),
    ("Расчёты с бюджетом и внебюджетными фондами", "eco"),
    ("Бухгалтерская отчётность", "eco"), ("Маркетинг", "eco"),
    # motor vehicles
    ("Инженерная графика", "auto"), ("Техническая механика", "auto"),
    ("Электротехника и электроника", "auto"), ("Материаловедение", "auto"),
    ("Метрология и стандартизация", "auto"), ("Устройство автомобилей", "auto"),
    ("Техническое обслуживание автомобилей", "auto"),
    ("Ремонт автомобилей", "auto"), ("Правила дорожного движения", "auto"),
    ("Автомобильные эксплуатационные материалы", "auto"),
    ("Слесарное дело", "auto"), ("Электрооборудование автомобилей", "auto"),
    ("Управление коллективом исполнителей", "auto"),
    # hotel service
    ("Сервисная деятельность", "hotel"),
    ("Основы гостиничного сервиса", "hotel"),
    ("Служба приёма и размещения", "hotel"),
    ("Обслуживание в номерах", "hotel"), ("Второй иностранный язык", "fl"),
    ("Технология продаж гостиничного продукта", "hotel"),
    ("Организация питания в гостинице", "hotel"),
    ("Этика делового общения", "hist"),
    ("Бронирование гостиничных услуг", "hotel"),
]

# Curriculum of a year of study: entries (subject, lessons per week, mode).
# Mode "W" is a whole-group load; "P" a pair of subgroup loads (subgroups
# 1 and 2 taught in parallel by two teachers); "S1" a load of subgroup 1
# alone.
CURRICULA = {
    ("П", 1): [
        ("Русский язык", 2, "W"), ("Литература", 1, "W"), ("История", 1, "W"),
        ("Обществознание", 1, "W"), ("Математика", 3, "W"),
        ("Физика", 2, "W"), ("Химия", 1, "W"), ("Биология", 1, "W"),
        ("Физическая культура", 2, "W"), ("ОБЖ", 1, "W"),
        ("Иностранный язык", 2, "P"), ("Информатика", 2, "P"),
    ],
    ("П", 2): [
        ("Элементы высшей математики", 2, "W"),
        ("Дискретная математика", 1, "W"), ("Основы философии", 1, "W"),
        ("Операционные системы", 2, "W"),
        ("Архитектура аппаратных средств", 1, "W"),
        ("Основы алгоритмизации и программирования", 3, "W"),
        ("Физическая культура", 2, "W"), ("Психология общения", 1, "W"),
        ("Русский язык и культура речи", 1, "W"),
        ("Безопасность жизнедеятельности", 1, "W"),
        ("Иностранный язык в проф. деятельности", 2, "P"),
        ("Информационные технологии", 2, "P"),
    ],
    ("П", 3): [
        ("Теория вероятностей и мат. статистика", 1, "W"),
        ("Численные методы", 1, "W"),
        ("Основы проектирования баз данных", 3, "W"),
        ("Компьютерные сети", 2, "W"), ("Технология разработки ПО", 2, "W"),
        ("Инструментальные средства разработки ПО", 1, "W"),
        ("Системное программирование", 2, "W"),
        ("Физическая культура", 2, "W"), ("Экономика организации", 1, "W"),
        ("Экологические основы природопользования", 1, "W"),
        ("Иностранный язык в проф. деятельности", 1, "P"),
        ("Web-программирование", 2, "P"),
    ],
    ("П", 4): [
        ("Прикладное программирование", 2, "W"),
        ("Математическое моделирование", 1, "W"),
        ("Тестирование ПО", 2, "W"),
        ("Разработка мобильных приложений", 2, "W"),
        ("Менеджмент", 1, "W"),
        ("Правовое обеспечение проф. деятельности", 1, "W"),
        ("Охрана труда", 1, "W"), ("Физическая культура", 2, "W"),
        ("Учебная практика", 2, "W"),
        ("Стандартизация и сертификация ПО", 1, "W"),
        ("Иностранный язык в проф. деятельности", 1, "P"),
        ("Компьютерная графика", 2, "P"),
    ],
    ("Э", 1): [
        ("Русский язык", 2, "W"), ("Литература", 1, "W"), ("История", 2, "W"),
        ("Обществознание", 1, "W"), ("Математика", 3, "W"),
        ("Естествознание", 2, "W"), ("География", 1, "W"),
        ("Физическая культура", 2, "W"), ("ОБЖ", 1, "W"),
        ("Экономическая теория", 1, "W"),
        ("Иностранный язык", 2, "P"), ("Информатика", 1, "P"),
    ],
    ("Э", 2): [
        ("Элементы высшей математики", 2, "W"), ("Основы философии", 1, "W"),
        ("Статистика", 1, "W"), ("Основы бухгалтерского учёта", 2, "W"),
        ("Финансы, денежное обращение и кредит", 2, "W"),
        ("Документационное обеспечение управления", 1, "W"),
        ("ИТ в проф. деятельности", 2, "W"), ("Физическая культура", 2, "W"),
        ("Русский язык и культура речи", 1, "W"),
        ("Психология общения", 1, "W"),
        ("Безопасность жизнедеятельности", 1, "W"),
        ("Экономика организации", 1, "W"),
        ("Иностранный язык в проф. деятельности", 2, "P"),
    ],
    ("Э", 3): [
        ("Бухгалтерский учёт", 2, "W"), ("Налоги и налогообложение", 2, "W"),
        ("Учёт источников формирования имущества", 2, "W"),
        ("Анализ финансово-хозяйственной деятельности", 2, "W"),
        ("Менеджмент", 1, "W"), ("Маркетинг", 1, "W"),
        ("Правовое обеспечение проф. деятельности", 1, "W"),
        ("Физическая культура", 2, "W"),
        ("Экологические основы природопользования", 1, "W"),
        ("Аудит", 1, "W"), ("Охрана труда", 1, "W"),
        ("Экономическая теория", 1, "W"),
        ("Иностранный язык в проф. деятельности", 1, "P"),
    ],
    ("Э", 4): [
        ("Аудит", 2, "W"), ("Бухгалтерская отчётность", 2, "W"),
        ("Расчёты с бюджетом и внебюджетными фондами", 2, "W"),
        ("Анализ финансово-хозяйственной деятельности", 1, "W"),
        ("Налоги и налогообложение", 1, "W"), ("Физическая культура", 2, "W"),
        ("Менеджмент", 1, "W"), ("Маркетинг", 1, "W"), ("Охрана труда", 1, "W"),
        ("Документационное обеспечение управления", 1, "W"),
        ("Правовое обеспечение проф. деятельности", 1, "W"),
        ("Бухгалтерский учёт", 2, "W"),
        ("Иностранный язык в проф. деятельности", 1, "P"),
    ],
    ("А", 1): [
        ("Русский язык", 2, "W"), ("Литература", 1, "W"), ("История", 1, "W"),
        ("Обществознание", 1, "W"), ("Математика", 3, "W"),
        ("Физика", 2, "W"), ("Химия", 1, "W"), ("Астрономия", 1, "W"),
        ("Физическая культура", 2, "W"), ("ОБЖ", 1, "W"),
        ("Информатика", 1, "W"), ("Инженерная графика", 1, "W"),
        ("Иностранный язык", 2, "P"),
    ],
    ("А", 2): [
        ("Техническая механика", 2, "W"),
        ("Электротехника и электроника", 2, "W"),
        ("Материаловедение", 1, "W"), ("Метрология и стандартизация", 1, "W"),
        ("Устройство автомобилей", 2, "W"), ("Инженерная графика", 1, "W"),
        ("Основы философии", 1, "W"), ("Физическая культура", 2, "W"),
        ("Элементы высшей математики", 1, "W"),
        ("Безопасность жизнедеятельности", 1, "W"),
        ("ИТ в проф. деятельности", 1, "W"),
        ("Правила дорожного движения", 1, "W"),
        ("Иностранный язык в проф. деятельности", 2, "P"),
    ],
    ("А", 3): [
        ("Техническое обслуживание автомобилей", 2, "W"),
        ("Ремонт автомобилей", 2, "W"),
        ("Электрооборудование автомобилей", 2, "W"),
        ("Автомобильные эксплуатационные материалы", 1, "W"),
        ("Устройство автомобилей", 1, "W"), ("Слесарное дело", 1, "W"),
        ("Правила дорожного движения", 1, "W"),
        ("Физическая культура", 2, "W"), ("Экономика организации", 1, "W"),
        ("Охрана труда", 1, "W"), ("Психология общения", 1, "W"),
        ("Экологические основы природопользования", 1, "W"),
        ("Иностранный язык в проф. деятельности", 1, "P"),
    ],
    ("А", 4): [
        ("Управление коллективом исполнителей", 2, "W"),
        ("Ремонт автомобилей", 2, "W"),
        ("Техническое обслуживание автомобилей", 2, "W"),
        ("Электрооборудование автомобилей", 1, "W"), ("Менеджмент", 1, "W"),
        ("Правовое обеспечение проф. деятельности", 1, "W"),
        ("Охрана труда", 1, "W"), ("Физическая культура", 2, "W"),
        ("Метрология и стандартизация", 1, "W"),
        ("Автомобильные эксплуатационные материалы", 1, "W"),
        ("Русский язык и культура речи", 1, "W"), ("Слесарное дело", 1, "W"),
        ("Иностранный язык в проф. деятельности", 1, "P"),
    ],
    ("Г", 1): [
        ("Русский язык", 2, "W"), ("Литература", 1, "W"),
        ("Родная литература", 1, "W"), ("История", 1, "W"),
        ("Обществознание", 1, "W"), ("Математика", 2, "W"),
        ("Естествознание", 2, "W"), ("География", 1, "W"),
        ("Физическая культура", 2, "W"), ("ОБЖ", 1, "W"),
        ("Информатика", 1, "W"), ("Индивидуальный проект", 1, "W"),
        ("Сервисная деятельность", 1, "W"),
        ("Иностранный язык", 2, "P"),
    ],
    ("Г", 2): [
        ("Основы гостиничного сервиса", 2, "W"),
        ("Служба приёма и размещения", 1, "W"),
        ("Второй иностранный язык", 2, "W"),
        ("Этика делового общения", 1, "W"), ("Основы философии", 1, "W"),
        ("Физическая культура", 2, "W"), ("Психология общения", 1, "W"),
        ("ИТ в проф. деятельности", 1, "W"),
        ("Безопасность жизнедеятельности", 1, "W"),
        ("Экономика организации", 1, "W"),
        ("Документационное обеспечение управления", 1, "W"),
        ("Сервисная деятельность", 1, "W"),
        ("Иностранный язык в проф. деятельности", 2, "P"),
    ],
    ("Г", 3): [
        ("Обслуживание в номерах", 1, "W"),
        ("Бронирование гостиничных услуг", 2, "W"),
        ("Технология продаж гостиничного продукта", 1, "W"),
        ("Организация питания в гостинице", 2, "W"),
        ("Второй иностранный язык", 2, "W"), ("Маркетинг", 1, "W"),
        ("Менеджмент", 1, "W"),
        ("Правовое обеспечение проф. деятельности", 1, "W"),
        ("Охрана труда", 1, "W"), ("Физическая культура", 2, "W"),
        ("Экологические основы природопользования", 1, "W"),
        ("Основы гостиничного сервиса", 1, "W"),
        ("Иностранный язык в проф. деятельности", 1, "P"),
    ],
}

# Per-group curricula that differ from their year's one.  The journal group
# (the one whose grades are in the sample) is taught as a whole group in
# every subject.
GRADED_GROUP = "П 21"
SECOND_BIG_GROUP = "Э 11"
GROUP_CURRICULA = {
    GRADED_GROUP: [
        ("Элементы высшей математики", 2, "W"),
        ("Дискретная математика", 1, "W"), ("Основы философии", 1, "W"),
        ("Операционные системы", 2, "W"),
        ("Архитектура аппаратных средств", 1, "W"),
        ("Основы алгоритмизации и программирования", 3, "W"),
        ("Физическая культура", 2, "W"), ("Психология общения", 1, "W"),
        ("Русский язык и культура речи", 1, "W"),
        ("Безопасность жизнедеятельности", 1, "W"),
        ("Иностранный язык в проф. деятельности", 2, "W"),
        ("Информационные технологии", 2, "W"),
        ("Экологические основы природопользования", 1, "W"),
    ],
}
# Additional per-group loads (a workshop taught to the first subgroup only).
GROUP_EXTRA = {"А 11": [("Слесарное дело", 2, "S1")]}

# Groups whose students' absences are in the sample, with how many of their
# students have absences.
ABSENCE_GROUPS = {GRADED_GROUP: 15, SECOND_BIG_GROUP: 12,
                  "П 11": 3, "П 32": 3, "А 21": 3, "Г 21": 3}

# ---------------------------------------------------------------------------
# People.
# ---------------------------------------------------------------------------

SURNAMES = [
    "Рябинин", "Ольховский", "Березин", "Клёнов", "Тополев", "Ивняков",
    "Камышев", "Осокин", "Ракитин", "Черёмухин", "Ясенев", "Вязов",
    "Ельников", "Сосновский", "Кедров", "Пихтин", "Дубравин", "Орешников",
    "Калинников", "Малинов", "Брусникин", "Морошкин", "Клюквин",
    "Смородинов", "Шиповников", "Багульников", "Вересков", "Ромашкин",
    "Васильков", "Колокольцев", "Лопухов", "Щавелев", "Подорожников",
    "Рогозин", "Осинин", "Липовский", "Грабов", "Боярышников", "Терновский",
    "Снегирёв", "Синицын", "Зябликов", "Чижиков", "Щеглов", "Дроздов",
    "Скворцов", "Сорокин", "Галкин", "Грачёв", "Клестов", "Свиристелев",
    "Овсянкин", "Кукушкин", "Журавлёв", "Цаплин", "Лебедин", "Утятин",
    "Гусляков", "Зорянский", "Рассветов", "Полянский", "Луговой",
    "Озёрский", "Заречный", "Криницын", "Родников", "Ручейников", "Бережков",
    "Холмогоров", "Долинский", "Туманов", "Ветров", "Метелкин", "Вьюгин",
    "Инеев", "Снежков", "Ледянкин", "Градов", "Облаков",
    "Звёздкин", "Лучинин", "Свечкин", "Камушкин", "Песков", "Глинкин",
    "Жерновов", "Колесников", "Ободов", "Сбруев", "Хомутов",
    "Пряслов", "Веретенников", "Гребешков", "Коробейников", "Лукошкин",
    "Туесков", "Кадушкин", "Самоваров", "Пирожков", "Калачёв", "Баранкин",
    "Сушкин", "Медовиков", "Пряников", "Ватрушкин", "Блинов",
]
SURNAME_NO_FEMININE = {"Луговой", "Заречный"}

MALE_NAMES = [
    "Алексей", "Андрей", "Антон", "Артём", "Богдан", "Вадим", "Валентин",
    "Василий", "Виктор", "Виталий", "Владимир", "Владислав", "Всеволод",
    "Георгий", "Глеб", "Григорий", "Даниил", "Денис", "Дмитрий", "Евгений",
    "Егор", "Иван", "Игорь", "Илья", "Кирилл", "Константин", "Лев",
    "Леонид", "Максим", "Марк", "Матвей", "Михаил", "Никита", "Николай",
    "Олег", "Павел", "Роман", "Руслан", "Семён", "Сергей", "Станислав",
    "Степан", "Тимофей", "Фёдор", "Юрий", "Ярослав",
]
FEMALE_NAMES = [
    "Алина", "Алёна", "Анастасия", "Анна", "Валерия", "Варвара", "Вера",
    "Виктория", "Дарья", "Диана", "Екатерина", "Елена", "Елизавета",
    "Ирина", "Кира", "Ксения", "Любовь", "Марина", "Мария", "Милана",
    "Надежда", "Наталья", "Ольга", "Полина", "Светлана", "София", "Татьяна",
    "Ульяна", "Юлия", "Яна",
]
# (male form, female form)
PATRONYMICS = [
    ("Александрович", "Александровна"), ("Алексеевич", "Алексеевна"),
    ("Андреевич", "Андреевна"), ("Борисович", "Борисовна"),
    ("Васильевич", "Васильевна"), ("Викторович", "Викторовна"),
    ("Владимирович", "Владимировна"), ("Геннадьевич", "Геннадьевна"),
    ("Дмитриевич", "Дмитриевна"), ("Евгеньевич", "Евгеньевна"),
    ("Игоревич", "Игоревна"), ("Константинович", "Константиновна"),
    ("Михайлович", "Михайловна"), ("Николаевич", "Николаевна"),
    ("Олегович", "Олеговна"), ("Павлович", "Павловна"),
    ("Петрович", "Петровна"), ("Романович", "Романовна"),
    ("Сергеевич", "Сергеевна"), ("Юрьевич", "Юрьевна"),
    ("Анатольевич", "Анатольевна"), ("Валерьевич", "Валерьевна"),
    ("Станиславович", "Станиславовна"),
]
MALE_ENDINGS = ("ович", "евич", "ьич", "ич")
FEMALE_ENDINGS = ("овна", "евна", "ична", "инична")


def feminine(surname):
    if surname in SURNAME_NO_FEMININE:
        return surname[:-2] + "ая"
    if surname.endswith("ский"):
        return surname[:-4] + "ская"
    if surname.endswith(("ов", "ев", "ёв", "ин", "ын")):
        return surname + "а"
    raise AssertionError("no feminine form for " + surname)


# Female students per speciality (the rest are male).
FEMALE_STUDENTS = {"П": 6, "Э": 17, "А": 0, "Г": 7}
DOC_ROWS = 30

RASP_VALUES = {
    "NAIM": "ГБПОУ «Северореченский колледж технологий и сервиса»",
    "DIR_D": "Директор",
    "DIR_FIO": "Г.А. Вербицкая",
    "OTV_D": "Заместитель директора по учебной работе",
    "OTV_FIO": "С.П. Ясколкин",
    "ADR": "г. Северореченск, ул. Тополиная, д. 12",
}


# ---------------------------------------------------------------------------
# Building the records.
# ---------------------------------------------------------------------------

class Load:
    __slots__ = ("idn", "idp", "idg", "idd", "idgg", "datnn", "datkk",
                 "chsem", "unit")

    def __init__(self, idn, idp, idg, idd, idgg, datnn, datkk, unit):
        self.idn, self.idp, self.idg, self.idd = idn, idp, idg, idd
        self.idgg, self.datnn, self.datkk, self.unit = idgg, datnn, datkk, unit
        self.chsem = 0


def round_half_up(x):
    return int(x + 0.5)


def build(rng):
    days = study_days()
    assert len(days) == STUDY_DAYS_EXPECTED, len(days)

    # --- specialities and groups -------------------------------------------
    spotd_rows = [[name, code, sokr] for name, code, sokr, _ in SPECIALITIES]
    groups = []          # dicts: idg, ido, kurs, naim, sokr
    for ido, (_, _, sokr, per_year) in enumerate(SPECIALITIES, 1):
        for kurs, count in enumerate(per_year, 1):
            for k in range(1, count + 1):
                groups.append({"idg": len(groups) + 1, "ido": ido,
                               "kurs": kurs, "sokr": sokr,
                               "naim": "%s %d%d" % (sokr, kurs, k)})
    by_name = {g["naim"]: g for g in groups}

    # --- subjects --------------------------------------------------------------
    subj_id = {name: i for i, (name, _) in enumerate(SUBJECTS, 1)}
    subj_cat = {name: cat for name, cat in SUBJECTS}
    assert len(subj_id) == len(SUBJECTS), "duplicate subject name"

    # --- curricula of the groups ----------------------------------------------
    group_units = {}     # idg -> list of (subject, per week, mode)
    for g in groups:
        cur = GROUP_CURRICULA.get(g["naim"], CURRICULA[(g["sokr"], g["kurs"])])
        cur = list(cur) + GROUP_EXTRA.get(g["naim"], [])
        for s, _, _ in cur:
            assert s in subj_id, "unknown subject " + s
        group_units[g["idg"]] = cur

    # --- teachers: how many per field, proportional to the weekly lessons ---
    demand = Counter()
    for cur in group_units.values():
        for s, k, mode in cur:
            demand[subj_cat[s]] += k * (2 if mode == "P" else 1)
    cats = sorted(demand)
    total_teachers = EXPECTED_ROWS["SPPREP"]
    total_demand = sum(demand.values())
    quota = {c: max(2, int(demand[c] * total_teachers / total_demand))
             for c in cats}
    while sum(quota.values()) < total_teachers:
        c = max(cats, key=lambda c: (demand[c] / quota[c], c))
        quota[c] += 1
    while sum(quota.values()) > total_teachers:
        c = min((c for c in cats if quota[c] > 2),
                key=lambda c: (demand[c] / quota[c], c))
        quota[c] -= 1

    # teacher names
    surnames = list(SURNAMES)
    rng.shuffle(surnames)
    teacher_surnames, student_surnames = surnames[:total_teachers], surnames[total_teachers:]
    teachers = []        # dicts: idp, famio, cat
    order = []
    for c in cats:
        order += [c] * quota[c]
    rng.shuffle(order)
    for i, c in enumerate(order):
        female = rng.random() < 0.65
        sur = teacher_surnames[i]
        if female:
            sur = feminine(sur)
            im = rng.choice(FEMALE_NAMES)
            otch = rng.choice(PATRONYMICS)[1]
        else:
            im = rng.choice(MALE_NAMES)
            otch = rng.choice(PATRONYMICS)[0]
        teachers.append({"idp": i + 1, "cat": c,
                         "famio": "%s %s.%s." % (sur, im[0], otch[0])})
    teachers_by_cat = defaultdict(list)
    for t in teachers:
        teachers_by_cat[t["cat"]].append(t["idp"])
    weekly = Counter()

    def pick_teachers(cat, n, busy_in_group):
        cands = sorted(teachers_by_cat[cat],
                       key=lambda p: (weekly[p], p in busy_in_group, rng.random()))
        return cands[:n]

    # --- teaching load -----------------------------------------------------------
    late_oct = [D(2022, 10, d) for d in range(21, 32) if D(2022, 10, d).weekday() < 5]
    loads = []
    units = defaultdict(list)   # idg -> list of dicts (loads, k, late)
    for g in groups:
        idg = g["idg"]
        used = set()
        for s, k, mode in group_units[idg]:
            cat = subj_cat[s]
            n = 2 if mode == "P" else 1
            tp = pick_teachers(cat, n, used)
            assert len(tp) == n, "too few teachers for " + cat
            for p in tp:
                weekly[p] += k
                used.add(p)
            datnn = PERIOD_START
            if rng.random() < 0.12:
                datnn = rng.choice(late_oct)
            if g["naim"] == GRADED_GROUP:
                datkk = D(2022, 12, rng.choice([29, 30, 31]))
            else:
                datkk = D(2022, 12, rng.choice(range(21, 32)))
            unit = {"loads": [], "k": k, "late": datnn != PERIOD_START}
            sub = {"W": [0], "P": [1, 2], "S1": [1]}[mode]
            for p, idgg in zip(tp, sub):
                ld = Load(len(loads) + 1, p, idg, subj_id[s], idgg, datnn, datkk, unit)
                loads.append(ld)
                unit["loads"].append(ld)
            units[idg].append(unit)

    # --- weekly timetable -----------------------------------------------------------
    # Every group gets a timetable of six days (Mon..Sat) with up to four
    # lessons a day; a teacher is never in two places at once.
    teacher_slot = set()    # (weekday, ur, idp)
    template = {}           # idg -> {weekday: [(ur, unit)]}
    for g in groups:
        idg = g["idg"]
        ulist = units[idg]
        nslots = sum(u["k"] for u in ulist)
        assert nslots <= 24, (g["naim"], nslots)
        base, rem = divmod(nslots, 6)
        cap = [base + (1 if w < rem else 0) for w in range(6)]
        for attempt in range(2000):
            left = list(cap)
            per_day = defaultdict(list)
            ok = True
            for u in sorted(ulist, key=lambda u: (-u["k"], rng.random())):
                wds = sorted((w for w in range(6) if left[w] > 0),
                             key=lambda w: (-left[w], rng.random()))
                if len(wds) < u["k"]:
                    ok = False
                    break
                for w in wds[:u["k"]]:
                    left[w] -= 1
                    per_day[w].append(u)
            if not ok:
                continue
            placed = {}
            new_slots = set()
            for w in range(6):
                day_units = per_day[w]
                found = None
                for _ in range(60):
                    rng.shuffle(day_units)
                    # loads that start late stand at the end of the day
                    seq = sorted(day_units, key=lambda u: u["late"])
                    slots = [(w, ur, ld.idp) for ur, u in enumerate(seq, 1)
                             for ld in u["loads"]]
                    if not any(s in teacher_slot for s in slots):
                        found = (seq, slots)
                        break
                if found is None:
                    ok = False
                    break
                placed[w] = [(ur, u) for ur, u in enumerate(found[0], 1)]
                new_slots.update(found[1])
            if ok:
                break
        else:
            raise AssertionError("no timetable for group " + g["naim"])
        teacher_slot |= new_slots
        template[idg] = placed

    # --- lessons -------------------------------------------------------------------
    lessons = []     # tuples (date, ur, idp, idg, idgg, idd, load)
    for d in days:
        w = d.weekday()
        for g in groups:
            for ur, u in template[g["idg"]].get(w, []):
                for ld in u["loads"]:
                    if ld.datnn <= d <= ld.datkk:
                        lessons.append((d, ur, ld.idp, ld.idg, ld.idgg, ld.idd, ld))
    target = EXPECTED_ROWS["UROKI"]
    assert len(lessons) >= target, "timetable too thin: %d lessons" % len(lessons)
    # Drop the surplus at random (cancelled lessons), keeping every study
    # day and a few lessons of every load.
    per_day = Counter(l[0] for l in lessons)
    per_load = Counter(l[6].idn for l in lessons)
    idx = list(range(len(lessons)))
    rng.shuffle(idx)
    drop = set()
    for i in idx:
        if len(lessons) - len(drop) == target:
            break
        l = lessons[i]
        if per_day[l[0]] <= 20 or per_load[l[6].idn] <= 6:
            continue
        per_day[l[0]] -= 1
        per_load[l[6].idn] -= 1
        drop.add(i)
    lessons = [l for i, l in enumerate(lessons) if i not in drop]
    lessons.sort(key=lambda l: (l[0], l[3], l[1], l[4]))

    # hours of the load: two academic hours per lesson plus a small reserve
    per_load = Counter(l[6].idn for l in lessons)
    for ld in loads:
        hours = 2 * per_load[ld.idn] + 2 * rng.randint(0, 2)
        ld.chsem = min(116, max(10, hours))

    # --- class teachers: one who teaches the group, each used once -------------
    class_teacher = {}
    taken = set()
    for g in sorted(groups, key=lambda g: (len({ld.idp for ld in loads if ld.idg == g["idg"]}), g["idg"])):
        mine = sorted({ld.idp for ld in loads if ld.idg == g["idg"]} - taken,
                      key=lambda p: (-weekly_in_group(loads, g["idg"], p), p))
        p = mine[0] if mine else min(set(range(1, total_teachers + 1)) - taken)
        class_teacher[g["idg"]] = p
        taken.add(p)

    spgrup_rows = [[str(g["ido"]), "", str(class_teacher[g["idg"]]), "0",
                    str(g["kurs"]), "0", g["naim"]] for g in groups]

    # --- students ------------------------------------------------------------------
    sizes = {g["idg"]: 3 for g in groups}
    sizes[by_name[GRADED_GROUP]["idg"]] = 15
    sizes[by_name[SECOND_BIG_GROUP]["idg"]] = 15
    slots_by_speciality = defaultdict(list)
    for g in groups:
        for _ in range(sizes[g["idg"]]):
            slots_by_speciality[g["sokr"]].append(g["idg"])
    female_slots = set()
    for sokr, lst in slots_by_speciality.items():
        positions = list(range(len(lst)))
        chosen = rng.sample(positions, FEMALE_STUDENTS[sokr])
        female_slots |= {(sokr, i) for i in chosen}
    students = []   # dicts: id, idg, female, fam, im, otch, d_r, doc
    seen_names = set()
    counter = Counter()
    for g in groups:
        for _ in range(sizes[g["idg"]]):
            pos = counter[g["sokr"]]
            counter[g["sokr"]] += 1
            female = (g["sokr"], pos) in female_slots
            while True:
                sur = rng.choice(student_surnames)
                if female:
                    fam, im, otch = feminine(sur), rng.choice(FEMALE_NAMES), rng.choice(PATRONYMICS)[1]
                else:
                    fam, im, otch = sur, rng.choice(MALE_NAMES), rng.choice(PATRONYMICS)[0]
                if (fam, im, otch) not in seen_names:
                    seen_names.add((fam, im, otch))
                    break
            # aged 16 at the start of the first year
            lo = D(2006 - g["kurs"], 9, 1)
            if rng.random() < 0.15:
                lo = D(2005 - g["kurs"], 9, 1)
            d_r = lo + dt.timedelta(days=rng.randrange(365))
            students.append({"id": len(students) + 1, "idg": g["idg"],
                             "female": female, "fam": fam, "im": im,
                             "otch": otch, "d_r": d_r, "doc": ""})
    doc_ids = rng.sample(range(len(students)), DOC_ROWS)
    numbers = rng.sample(range(10000, 99999), DOC_ROWS)
    for i, n in zip(sorted(doc_ids), numbers):
        students[i]["doc"] = "Аттестат %05d" % n
    spstud_rows = [[str(s["idg"]), "0", fmt_date(s["d_r"]), s["doc"], "",
                    "0" if s["female"] else "1", s["fam"], s["im"], s["otch"],
                    "", "", ""] for s in students]

    # --- absences --------------------------------------------------------------------
    whole_lessons = defaultdict(list)   # idg -> [(date, ur, idd)] of whole-group lessons
    for l in lessons:
        if l[4] == 0:
            whole_lessons[l[3]].append((l[0], l[1], l[5]))
    by_day = defaultdict(list)          # (idg, date) -> [(ur, idd)]
    for idg, lst in whole_lessons.items():
        for d, ur, idd in lst:
            by_day[(idg, d)].append((ur, idd))
    absent_students = []
    for gname, n in ABSENCE_GROUPS.items():
        idg = by_name[gname]["idg"]
        members = [s["id"] for s in students if s["idg"] == idg]
        absent_students += sorted(rng.sample(members, n))
    stud_group = {s["id"]: s["idg"] for s in students}
    pos_rows = {}    # (id, date, ur) -> (uv, nuv, idd)

    def add_absence(sid, d, ur, idd, uv, nuv):
        key = (sid, d, ur)
        if key in pos_rows:
            return False
        pos_rows[key] = (uv, nuv, idd)
        return True

    # excused: the student is ill for one to three days and misses every lesson
    need = 68
    while need > 0:
        sid = rng.choice(absent_students)
        idg = stud_group[sid]
        gdays = sorted({d for (g_, d) in by_day if g_ == idg})
        start = rng.randrange(len(gdays))
        for d in gdays[start:start + rng.randint(1, 3)]:
            for ur, idd in sorted(by_day[(idg, d)]):
                if need and add_absence(sid, d, ur, idd, 2, 0):
                    need -= 1
    # unexcused: single missed lessons; every listed student misses at least one
    need = 104
    for sid in absent_students:
        if any(k[0] == sid for k in pos_rows):
            continue
        while True:
            d, ur, idd = rng.choice(whole_lessons[stud_group[sid]])
            if add_absence(sid, d, ur, idd, 0, 2):
                need -= 1
                break
    while need > 0:
        sid = rng.choice(absent_students)
        d, ur, idd = rng.choice(whole_lessons[stud_group[sid]])
        if add_absence(sid, d, ur, idd, 0, 2):
            need -= 1
    # late arrivals: one hour excused and one not, and one hour excused only
    for uv, nuv, count in ((1, 1, 6), (1, 0, 1)):
        while count > 0:
            sid = rng.choice(absent_students)
            d, ur, idd = rng.choice(whole_lessons[stud_group[sid]])
            if add_absence(sid, d, ur, idd, uv, nuv):
                count -= 1
    pos_sorted = sorted(pos_rows.items(), key=lambda kv: (kv[0][1], kv[0][2], kv[0][0]))
    pos_rows_out = [[str(sid), str(uv), str(nuv), fmt_date(d), str(ur), str(idd), "0"]
                    for (sid, d, ur), (uv, nuv, idd) in pos_sorted]

    # --- grades of the journal group ------------------------------------------------
    gidg = by_name[GRADED_GROUP]["idg"]
    gstudents = [s["id"] for s in students if s["idg"] == gidg]
    gsubjects = sorted({ld.idd for ld in loads if ld.idg == gidg})
    ability = {sid: rng.uniform(2.9, 4.8) for sid in gstudents}
    difficulty = {idd: rng.uniform(-0.4, 0.3) for idd in gsubjects}

    def mark(sid, idd):
        return max(2, min(5, round_half_up(rng.gauss(ability[sid] + difficulty[idd], 0.75))))

    lesson_days = sorted({(l[5], l[0]) for l in lessons if l[3] == gidg})
    absent_at = {(sid, d, idd) for (sid, d, ur), (uv, nuv, idd) in pos_rows.items()}
    candidates = [(sid, idd, d) for idd, d in lesson_days for sid in gstudents
                  if (sid, d, idd) not in absent_at]
    current = sorted(rng.sample(candidates, 1471), key=lambda c: (c[2], c[1], c[0]))
    usp = []     # (id, idd, oc, date, it, tek)
    marks = defaultdict(list)    # (sid, idd, month) -> marks
    for sid, idd, d in current:
        oc = mark(sid, idd)
        marks[(sid, idd, d.month)].append(oc)
        usp.append((sid, idd, oc, d, 0, 1))
    months_taught = sorted({(idd, d.month) for idd, d in lesson_days})
    month_cands = [(sid, idd, m) for idd, m in months_taught for sid in gstudents]
    monthly = sorted(rng.sample(month_cands, 374), key=lambda c: (c[2], c[1], c[0]))
    for sid, idd, m in monthly:
        got = marks[(sid, idd, m)]
        oc = round_half_up(sum(got) / len(got)) if got else mark(sid, idd)
        marks[(sid, idd, 0)].append(oc)
        usp.append((sid, idd, oc, D(2022, m, 1), 0, 0))
    pairs = [(sid, idd) for idd in gsubjects for sid in gstudents]
    skipped = rng.choice(pairs)
    for sid, idd in pairs:
        if (sid, idd) == skipped:
            continue
        got = [oc for (s2, d2, _), lst in marks.items() if s2 == sid and d2 == idd for oc in lst]
        oc = round_half_up(sum(got) / len(got)) if got else mark(sid, idd)
        usp.append((sid, idd, max(2, min(5, oc)), FINAL_GRADE_DAY, 1, 0))
    usp_rows = [[str(a), str(b), str(c), fmt_date(d), str(e), str(f)]
                for a, b, c, d, e, f in usp]

    # --- settings record -----------------------------------------------------------
    rasp = {name: "0" for name, _ in FIELDS["RASP"]}
    rasp.update(RASP_VALUES)
    rasp["DATR"] = fmt_date(PERIOD_START)
    rasp["AvtSave"] = "1"
    rasp["Uroki"] = "1"
    for f in ("APPMAJOR", "APPMINOR", "APPREVISION"):
        rasp[f] = ""
    rasp_rows = [[rasp[name] for name, _ in FIELDS["RASP"]]]

    data = {
        "SPPREP": [[t["famio"], "", ""] for t in teachers],
        "SPGRUP": spgrup_rows,
        "SPPRED": [[name, "", ""] for name, _ in SUBJECTS],
        "SPOTD": spotd_rows,
        "SPNAGR": [[str(ld.idp), str(ld.idg), str(ld.idd), "0", str(ld.chsem),
                    fmt_date(ld.datnn), fmt_date(ld.datkk), "0", str(ld.idgg),
                    "", "0", "0", "0", "0", "0"] for ld in loads],
        "SPSTUD": spstud_rows,
        "UROKI": [[fmt_date(l[0]), str(l[1]), str(l[2]), str(l[3]), str(l[4]),
                   "0", str(l[5]), "0", "0", "0", "0", "0"] for l in lessons],
        "USP": usp_rows,
        "POS": pos_rows_out,
        "RASP": rasp_rows,
    }
    info = {"graded": GRADED_GROUP,
            "absence_groups": sorted({by_name[n]["naim"] for n in ABSENCE_GROUPS},
                                     key=lambda n: by_name[n]["idg"]),
            "days": days}
    return data, info


def weekly_in_group(loads, idg, idp):
    return sum(ld.unit["k"] for ld in loads if ld.idg == idg and ld.idp == idp)


# ---------------------------------------------------------------------------
# Checks.
# ---------------------------------------------------------------------------

def parse_date(s):
    return dt.datetime.strptime(s, "%d.%m.%Y").date()


def check_value(table, field, kind, v):
    where = "%s.%s = %r" % (table, field, v)
    assert "'" not in v, "apostrophe in " + where
    assert v == v.strip() and "\n" not in v and "\r" not in v, "blank/newline in " + where
    if v == "":
        return
    if isinstance(kind, tuple):
        assert len(v) <= kind[1], "too long: " + where
    elif kind == "M":
        pass
    elif kind == "D":
        parse_date(v)
        assert len(v) == 10, where
    elif kind == "F":
        assert v in ("0", "1"), where
    else:
        assert v.isdigit() or (v.startswith("-") and v[1:].isdigit()), where
        n = int(v)
        lo, hi = {"L": (-2**31, 2**31 - 1), "I": (-32768, 32767), "B": (0, 255)}[kind]
        assert lo <= n <= hi, where


def check(data, info):
    E = EXPECTED_ROWS
    for t in TABLE_ORDER:
        rows = data[t]
        assert len(rows) == E[t], "%s: %d rows, expected %d" % (t, len(rows), E[t])
        for r in rows:
            assert len(r) == len(FIELDS[t]), t
            for v, (name, kind) in zip(r, FIELDS[t]):
                check_value(t, name, kind, v)

    def col(t, name):
        i = [f.lower() for f, _ in FIELDS[t]].index(name.lower())
        return [r[i] for r in data[t]]

    n_prep, n_grup, n_pred, n_otd, n_stud = 57, 25, 84, 4, 99

    # teachers
    assert all(v == "" for v in col("SPPREP", "MEMO") + col("SPPREP", "TABNOM"))
    famio = col("SPPREP", "FAMIO")
    assert len(set(famio)) == n_prep
    for f in famio:
        sur, ini = f.split(" ")
        assert len(ini) == 4 and ini[1] == "." and ini[3] == "." and ini[0].isupper() \
            and ini[2].isupper() and sur[0].isupper(), f

    # specialities
    sokr = col("SPOTD", "SOKR")
    assert len(set(sokr)) == 4 and all(len(s) == 1 for s in sokr)
    for k in col("SPOTD", "KOD"):
        assert len(k) == 6 and k.isdigit() and k[0] == "0", k
    assert all(col("SPOTD", "Naim"))

    # subjects
    names = col("SPPRED", "Naim")
    assert len(set(names)) == n_pred and all(names)
    assert all(v == "" for v in col("SPPRED", "KOD") + col("SPPRED", "MEMO"))

    # groups
    ido = [int(v) for v in col("SPGRUP", "IDO")]
    assert [ido.count(i) for i in (1, 2, 3, 4)] == [12, 5, 5, 3]
    assert sorted(set(int(v) for v in col("SPGRUP", "KURS"))) == [1, 2, 3, 4]
    idp = [int(v) for v in col("SPGRUP", "IDP")]
    assert len(set(idp)) == n_grup and all(1 <= p <= n_prep for p in idp)
    assert all(v == "0" for v in col("SPGRUP", "IG") + col("SPGRUP", "FINAL"))
    assert all(v == "" for v in col("SPGRUP", "MEMO"))
    gnames = col("SPGRUP", "NAIM")
    assert len(set(gnames)) == n_grup
    for r in data["SPGRUP"]:
        nm = r[6]
        assert nm[0] == sokr[int(r[0]) - 1] and nm[1] == " " and nm[2] == r[4] \
            and nm[3].isdigit() and len(nm) == 4, nm
    group_of = {i + 1: nm for i, nm in enumerate(gnames)}
    gid = {nm: i for i, nm in group_of.items()}

    # teaching load
    nagr = []
    for r in data["SPNAGR"]:
        p, g, d, idt, ch, dn, dk, c, gg = (r[0], r[1], r[2], r[3], r[4], r[5],
                                            r[6], r[7], r[8])
        assert 1 <= int(p) <= n_prep and 1 <= int(g) <= n_grup and 1 <= int(d) <= n_pred
        assert 10 <= int(ch) <= 116, ch
        dn, dk = parse_date(dn), parse_date(dk)
        assert dn == D(2022, 9, 1) or (dn.year == 2022 and dn.month == 10 and dn.day >= 21), dn
        assert dk.year == 2022 and dk.month == 12 and dk.day >= 21, dk
        assert gg in ("0", "1", "2")
        assert [idt, c] + r[10:] == ["0"] * 7 and r[9] == ""
        nagr.append((int(p), int(g), int(d), int(gg), dn, dk))
    igg = Counter(x[3] for x in nagr)
    assert igg[0] == 276 and igg[1] + igg[2] == 75 and igg[1] > 0 and igg[2] > 0, igg

    # students
    per_group = Counter(int(v) for v in col("SPSTUD", "IDG"))
    assert sorted(per_group.values()) == [3] * 23 + [15, 15], per_group
    assert set(per_group) == set(range(1, n_grup + 1))
    assert all(v == "0" for v in col("SPSTUD", "IDGG"))
    pol = Counter(col("SPSTUD", "POL"))
    assert pol["1"] == 69 and pol["0"] == 30, pol
    assert sum(1 for v in col("SPSTUD", "DOC") if v) == 30
    for v in col("SPSTUD", "DOC"):
        assert v == "" or v.startswith("Аттестат "), v
    for f in ("KURS", "MEMO", "ADR", "TEL"):
        assert all(v == "" for v in col("SPSTUD", f)), f
    full = set()
    for r in data["SPSTUD"]:
        parse_date(r[2])
        fam, im, otch, male = r[6], r[7], r[8], r[5] == "1"
        assert fam and im and otch
        full.add((fam, im, otch))
        if male:
            assert im in MALE_NAMES and otch.endswith(MALE_ENDINGS) \
                and not fam.endswith(("ова", "ева", "ёва", "ина", "ына", "ская")), r
        else:
            assert im in FEMALE_NAMES and otch.endswith(FEMALE_ENDINGS) \
                and fam.endswith(("ова", "ева", "ёва", "ина", "ына", "ская", "ая")), r
    assert len(full) == n_stud
    stud_group = {i + 1: int(r[0]) for i, r in enumerate(data["SPSTUD"])}

    # lessons
    load_keys = defaultdict(list)
    for p, g, d, gg, dn, dk in nagr:
        load_keys[(g, gg, d, p)].append((dn, dk))
    lesson_days = set()
    slot = defaultdict(list)
    tslot = Counter()
    lessons_by_group = defaultdict(set)   # idg -> {(date, ur, idd, idgg)}
    for r in data["UROKI"]:
        d = parse_date(r[0])
        ur, p, g, gg, idd = int(r[1]), int(r[2]), int(r[3]), int(r[4]), int(r[6])
        assert PERIOD_START <= d <= PERIOD_END and d.weekday() < 6
        assert 1 <= ur <= 4
        assert any(dn <= d <= dk for dn, dk in load_keys[(g, gg, idd, p)]), r
        assert [r[5]] + r[7:] == ["0"] * 6, r
        lesson_days.add(d)
        slot[(g, d, ur)].append(gg)
        tslot[(p, d, ur)] += 1
        lessons_by_group[g].add((d, ur, idd, gg))
    assert len(lesson_days) == STUDY_DAYS_EXPECTED, len(lesson_days)
    assert min(lesson_days) == PERIOD_START and max(lesson_days) == PERIOD_END
    assert lesson_days == set(info["days"])
    assert set(lessons_by_group) == set(range(1, n_grup + 1))
    for key, ggs in slot.items():
        assert len(ggs) == len(set(ggs)) and (0 not in ggs or len(ggs) == 1), key
    assert max(tslot.values()) == 1, "teacher in two places at once"

    # grades
    gidg = gid[info["graded"]]
    gstud = {s for s, g in stud_group.items() if g == gidg}
    assert len(gstud) == 15
    gsubj = {x[2] for x in nagr if x[1] == gidg}
    assert len(gsubj) == 13, gsubj
    lesson_subj_days = {(idd, d) for d, ur, idd, gg in lessons_by_group[gidg]}
    kinds = Counter()
    finals = Counter()
    for r in data["USP"]:
        sid, idd, oc, d, it, tek = int(r[0]), int(r[1]), int(r[2]), parse_date(r[3]), r[4], r[5]
        assert sid in gstud and idd in gsubj and 2 <= oc <= 5, r
        if (it, tek) == ("0", "1"):
            assert (idd, d) in lesson_subj_days, r
            kinds["lesson"] += 1
        elif (it, tek) == ("0", "0"):
            assert d.day == 1 and d.year == 2022 and 9 <= d.month <= 12, r
            kinds["month"] += 1
        else:
            assert (it, tek) == ("1", "0") and d == FINAL_GRADE_DAY, r
            finals[(sid, idd)] += 1
            assert all(dn <= d <= dk for p, g, dd, gg, dn, dk in nagr
                       if g == gidg and dd == idd), r
    assert kinds["lesson"] == 1471 and kinds["month"] == 374, kinds
    assert sum(finals.values()) == 194 and max(finals.values()) == 1

    # absences
    pos_students, pos_groups = set(), set()
    seen = set()
    kinds = Counter()
    for r in data["POS"]:
        sid, uv, nuv, d, ur, idd, iddg = (int(r[0]), int(r[1]), int(r[2]),
                                          parse_date(r[3]), int(r[4]), int(r[5]), int(r[6]))
        g = stud_group[sid]
        assert (d, ur, idd, iddg) in lessons_by_group[g], r
        assert (sid, d, ur) not in seen, r
        seen.add((sid, d, ur))
        pos_students.add(sid)
        pos_groups.add(g)
        kinds[(uv, nuv)] += 1
    assert len(pos_students) == 39 and len(pos_groups) == 6, (len(pos_students), pos_groups)
    assert kinds == Counter({(0, 2): 104, (2, 0): 68, (1, 1): 6, (1, 0): 1}), kinds
    assert {group_of[g] for g in pos_groups} == set(info["absence_groups"])

    # settings
    r = data["RASP"][0]
    names = [f for f, _ in FIELDS["RASP"]]
    v = dict(zip(names, r))
    assert v["DATR"] == "01.09.2022"
    assert v["AvtSave"] == "1" and v["Uroki"] == "1"
    assert r[-3:] == ["", "", ""]
    for k in ("NAIM", "DIR_D", "DIR_FIO", "OTV_D", "OTV_FIO", "ADR"):
        assert v[k], k
    for name, kind in FIELDS["RASP"]:
        if kind == "F" and name not in ("AvtSave", "Uroki"):
            assert v[name] == "0", name
    assert v["UDAY"] == "0" and v["MNJ"] == "0"


def to_text(rows):
    return "'".join(v for r in rows for v in r)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "sample")
    rng = random.Random(SEED)
    data, info = build(rng)
    check(data, info)
    texts = {}
    for t in TABLE_ORDER:
        text = to_text(data[t])
        values = text.split("'")
        assert len(values) == EXPECTED_ROWS[t] * len(FIELDS[t]), t
        texts[t] = text
    assert texts["RASP"].endswith("'1'1'''")
    os.makedirs(out, exist_ok=True)
    for t in TABLE_ORDER:
        with open(os.path.join(out, t + ".txt"), "w", encoding="utf-8", newline="") as f:
            f.write(texts[t])
    print("graded group:", info["graded"])
    print("absence groups:", ", ".join(info["absence_groups"]))
    for t in TABLE_ORDER:
        print("%-7s %5d rows" % (t, len(data[t])))


if __name__ == "__main__":
    main()
