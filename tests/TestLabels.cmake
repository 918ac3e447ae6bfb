# The labels of the discovered tests. CTest reads this file after the test executables
# listed their tests (discovery runs when CTest starts), so it labels every test by its
# name; each test gets one label:
#   sweep  the fault sweeps (a suite or test whose name holds "Sweep", and the options'
#          save sweep), the series of killed and concurrent processes (CrashSafety,
#          StartCopies, OpenerAtExit) and the import's bounds on huge source files;
#   gui    the tests that open windows, dialogs or prompts: the suites listed below;
#   fast   every other test: grids, rules, plans, files, the engine and database layers.
# A new suite that opens windows joins the list below; any other one is fast.
# TESSORA_TEST_LISTS names the variables that hold each executable's discovered tests.

set(tessora_sweep_tests
  "Sweep"
  "^[a-z_]+\\.CrashSafety\\."
  "^[a-z_]+\\.StartCopies\\."
  "^app\\.OpenerAtExit\\."
  "^import\\.(OpenDocumentBounds|SourceDatabaseBounds)\\."
  "^app\\.OptionsTest\\.ASaveStoresEverythingOrTellsTheUser$")

set(tessora_gui_suites
  # app
  AboutTest ArchiveLetterTest CalendarTest ChildWindowsTest DatabaseCommandsTest
  DialogEnterTest DriveTest FileDialogPlacement FrameSizeTest HelpCommandsTest KeysAfterRebuild
  LoginMultiTest
  MainCommandsTest MainWindowTest ManualTest OneLineBoxes OptionsInMainWindowTest OptionsTest
  PasswordTest PrintCommandTest RemoteAccessTest SaveAgain SaveTargets SetPassword ShownAfterWrites
  SignInTest SplashTest
  DamagedSettings EngineFilesAtStart IconFileAtStart NoWorkingDatabase ProgramPlacesAtStart ReadOnlyDataFolder
  StartWithPassword StartWithUserPasswords
  StartupTest StoredDatabase TypedKeys DirectoryRows WindowRows CellInSight JournalKeypad
  WindowManagerWait
  # attendance
  DayCardTest JournalFollowsTest MarkingTest PeriodTest PosInMainWindow PosSampleTest PosWindowTest
  # directories
  ChooserHelp DirectoryPrintForm DirectoryTest LessonListDamageTest LessonListWindowTest ListAfterFill
  NagrCommandsTest PrintColumnChooser SprDeleteTest
  # grades
  AutoCalcDialog UspInMainWindow UspShownTest UspWindow
  # import
  ImportDialogTest ImportOutOfMemory LessonsWindowTest
  # platform
  ComboForm CutTextTips FileChooserTest FileDialogTexts InputBoxTest LabelSwitch MsgBoxTest
  OneLineField PromptScriptTest RealPromptTest RunModalTest SaveDialog ShowHelpManual UndoActiveEdit
  WorkAside
  # record_editor
  CardNamesTest CardRoadTest CardTest
  # reports
  DocumentsDialogTest ExactShares RatingPrintForm RatingPrintTest RatingPrintWords
  RatingRefreshTest RatingWindowTest
  ReportCardChoiceTest DocumentWaitTest SaveMessages SaveNames
  # services
  AssistantTest SupportLetterTest)

# The lessons import and the printed rating of the benchmarks' college, which a test
# program generates the first time (at 5x, minutes under the sanitizers), and the
# documents of a group of 2,007 students (minutes under the sanitizers): more time than
# the others.
set(tessora_long_tests
  "^import\\.SourceDatabaseBounds\\.(AMonthAndAYearOfTheGeneratedCollegeImport|AMonthOfTheFiveTimesCollegeImportsAndItsYearIsRefused)$"
  "^reports\\.RatingPrintSweep\\."
  "^reports\\.LargeGroupSweep/")

list(JOIN tessora_sweep_tests "|" tessora_sweep_regex)
list(JOIN tessora_long_tests "|" tessora_long_tests)
list(JOIN tessora_gui_suites "|" tessora_gui_regex)
# "<folder>.<Suite>.<Test>", or "<folder>.<Instance>/<Suite>.<Test>/<Case>" for a
# parameterised test.
set(tessora_gui_regex "^[a-z_]+\\.([A-Za-z]+/)?(${tessora_gui_regex})\\.")

foreach(tessora_list IN LISTS TESSORA_TEST_LISTS)
  foreach(tessora_test IN LISTS ${tessora_list})
    if(tessora_test MATCHES "${tessora_sweep_regex}")
      set(tessora_label sweep)
    elseif(tessora_test MATCHES "${tessora_gui_regex}")
      set(tessora_label gui)
    else()
      set(tessora_label fast)
    endif()
    set_tests_properties("${tessora_test}" PROPERTIES LABELS ${tessora_label})
    if(tessora_test MATCHES "${tessora_long_tests}")
      set_tests_properties("${tessora_test}" PROPERTIES TIMEOUT 1200)
    endif()
  endforeach()
endforeach()
