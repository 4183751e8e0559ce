/*
 * Holds the event numbers once, as a macro list, and expands that list twice: into the enumerators
 * of GameEvent and into the table kGameEventNames, so a name and its number cannot drift apart.
 * The table serves gameEventName, which searches it by value, and the script binding, which
 * publishes its pairs. Both expansions keep the order of the list, so the entries have to stay
 * ascending for the search to work. Loading and LoadingData describe progress: the first is the
 * stage, the second the record that travels with GameEvent::Loading.
 */
#pragma once
// The identifiers of the event bus shared by native code and the scripts, and the progress
// record sent with every `Loading` event. Scripts use the numbers, so every value is fixed;
// the numbers are not contiguous.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

// X(name, value) for every named identifier, in ascending order; each ten starts a line.
// clang-format off
#define TAVRIN_GAME_EVENTS(X) \
    X(Loading, 0) X(ShowPopup, 1) X(HidePopup, 2) X(ClickSide, 3) X(GameInit, 4) \
    X(ClickStage, 5) X(DataLoad, 6) X(GameSecondChange, 7) X(MinuteChange, 8) \
    X(BaseItemChange, 9) \
    X(QueueChange, 10) X(CookingChange, 11) X(DayNightChange, 12) X(WorkingChange, 13) \
    X(Tick, 16) X(RealSecondChange, 17) X(onSit, 19) \
    X(WaitChange, 20) X(OnFoodChange, 21) X(CookingPosChange, 22) X(RefreshStoreSize, 23) \
    X(RefreshCarShow, 24) X(EatChange, 25) X(CustomerLeave, 26) X(ZeroTime, 27) \
    X(RefreshCarVolumeShow, 28) X(RefreshCarInfo, 29) \
    X(BeginCarMove, 30) X(FinishWorkingToday, 31) X(FlyCoin, 32) X(NoticeShopClose, 33) \
    X(MaterialChange, 34) X(ShowCarUnload, 35) X(MarketPressChange, 36) X(AddIncome, 37) \
    X(AddSpend, 38) X(AddOrder, 39) \
    X(AddQueue, 40) X(AddMaterial, 41) X(AddEvent, 42) X(TaskChange, 45) X(NewEvent, 46) \
    X(ShowEventResult, 47) X(EnterHall, 48) X(GamePause, 49) \
    X(GameResume, 50) X(OnStartTask, 51) X(OnEndTask, 52) X(PassTask, 53) X(BtnEventVisible, 54) \
    X(UnlockRoom, 55) X(HotelCustomerArrive, 56) X(HotelCustomerQueue, 57) \
    X(RefreshBuildInfo, 59) \
    X(RefreshBuildFloor, 60) X(RoomTimeOut, 61) X(CleanChange, 62) X(RoomUpdate, 63) \
    X(RefreshFoodList, 64) X(FurnitureChange, 66) X(HotelFlyCoin, 67) X(CustomerNeedLeave, 68) \
    X(CustomerWantToQueue, 69) \
    X(CustomerLeaveRoom, 70) X(AddOneMaterial, 71) X(OnUserLiftMove, 72) X(OnUserOpToggle, 73) \
    X(CheckResearchNum, 74) X(MaterialLvUp, 75) X(RefreshResearchInfo, 76) X(CookerTalk, 77) \
    X(RefreshFailCD, 78) X(ShowMergeFailTips, 79) \
    X(RefreshToolNum, 80) X(SecondRefreshMerge, 81) X(PowerChange, 82) X(ShowPowerUI, 83) \
    X(InitHouse, 84) X(NewGroup, 85) X(MoveEatQueue, 86) X(MoveLiftQueue, 87) \
    X(MoveFrontQueue, 88) \
    X(OnNewRestDesk, 90) X(StartEat, 91) X(CustomerEnterLift, 92) X(RefreshRestaurantShow, 93) \
    X(CheckOutRoom, 94) X(RefreshPot, 95) X(EatQueueChange, 96) X(RefreshPartSelect, 98) \
    X(RefreshHeroShow, 99) \
    X(LandUpgrade, 100) X(UnlockFlower, 101) X(UnlockPack, 102) X(FlowerOrderChange, 103) \
    X(RefreshDressUpShow, 104) X(RefreshDressUpSelect, 105) X(LandChange, 107) \
    X(FlowerStoreChange, 108) X(PlayerLevelChange, 109) \
    X(FlowerOrderUpdate, 110) X(ClickOrder, 111) X(OnFlowerRewardClose, 112) \
    X(RefreshHallHero, 113) X(ClickCellMakeFlower, 114) X(HallRP, 115) X(BuildBtnRP, 116) \
    X(CookBtnRP, 117) X(HallCB, 118) X(BuildBtnCB, 119) \
    X(CookBtnCB, 120) X(GetNodeRedNum, 121) X(InitUIRedPoint, 122) X(UIOperationRP, 123) \
    X(UIOperationCB, 124) X(GardenUpgrade, 125) X(RefreshOrderShow, 126) \
    X(CustomerReachLift, 127) X(LiftLevelChange, 128) X(PageChange, 129) \
    X(QueueTipChange, 130) X(UpdateDeskFood, 131) X(HideDeskFood, 132) X(ShowDeskFood, 133) \
    X(RefreshMergeCell, 134) X(RefreshDailyTaskShow, 135) X(KeepHero, 136) X(ActiveScene, 137) \
    X(HideListAchTask, 138) X(RefreshAchTaskShow, 139) \
    X(NewHeroTask, 140) X(OnHeroTaskChange, 141) X(RefreshMainTaskBtn, 142) X(NewDay, 143) \
    X(BtnMainTaskRP, 144) X(BtnMainTaskCB, 145) X(ShowMain, 146) X(LoadComplete, 147) \
    X(RefreshMergeOrderMat, 148) X(RefreshMaterialInfo, 149) \
    X(PlayBezierCurveAni, 150) X(UnlockArea, 151) X(FrontTalkFinish, 152) \
    X(CookingTaskChange, 153) X(SetFlySiblingIndex, 154) X(FoodToTableComplete, 155) \
    X(SpeakComplete, 156) X(HideTutorial, 158) X(SendSignal, 159) \
    X(OnLoadVersion, 160) X(OnCustomerWaitEat, 161) X(AfterBuyRestaurant, 162) \
    X(onClickFood, 163) X(onFoodReady, 164) X(onNewMergeItem, 166) X(onMergeComplete, 167) \
    X(onCloseMergeTutorial, 168) X(CloseCooking, 169) \
    X(GameStart, 170) X(PauseServeDish, 171) X(CloseResearchResult, 172) X(PreludeComplete, 173) \
    X(onKeyDown, 175) X(onSceneMove, 176) X(onCustomerReachFront, 177) X(DeskFoodChange, 178) \
    X(onStartEat, 179) \
    X(onEatFinish, 180) X(LstRestCoinAni, 181) X(RefreshCoin, 182) X(RefreshFaceColour, 183) \
    X(RefreshHairColor, 184) X(RefreshDressUpColor, 185) X(FlyCoinEffect, 186) \
    X(FlyCoinComplete, 187) X(OnRequestFoodChange, 188) X(OnEchoEat, 189) \
    X(OnHide, 190) X(OnShow, 191) X(onGameHide, 192) X(onGameShow, 193) X(RefreshOffline, 194) \
    X(ClickMap, 195) X(RefreshSolicitTask, 196) \
    X(NewCookTask, 200) X(NewEmployee, 201) X(NewServeTask, 202) X(PrepareServe, 203) \
    X(HeroHandleFrontFinish, 204) X(HeroWillHandleFront, 205) X(RefreshLoveChange, 206) \
    X(NewLiftBoyWork, 207) X(LiftReachRoom, 208) X(ExitTofuGame, 209) \
    X(HideCoinUI, 210) X(CustomerChange, 211) X(RefreshName, 212) X(RefreshExp, 213) \
    X(BtnSolicitRP, 215) X(BtnSolicitCB, 216) X(ObstacleChange, 218) X(CustomerEnterRoom, 219) \
    X(UnloadScene, 220) X(Recycle, 221) X(StickHeroGame, 222) X(MoveCameraComplete, 223) \
    X(RefreshStickCamMove, 224) X(RefreshParkLoveTime, 225) X(RefreshParkDoubleTime, 226) \
    X(RefreshParkTaskShow, 227) X(BtnParkRP, 228) X(BtnParkCB, 229) \
    X(HideUIPark, 230) X(RefreshAdProces, 231) X(OnUnloadScene, 232) X(ReleasePasserBy, 234) \
    X(UnlockColor, 238) X(ShowDressUp, 239) \
    X(CloseDressUp, 240) X(RefreshMoney, 241) X(RefreshBuildDetail, 242) X(BtnAdProcessRP, 243) \
    X(BtnAdProcessCB, 244) X(NewDayFive, 245) X(DirectGoNext, 246) X(ShowNext, 247) \
    X(RecordTip, 248) X(ActiveStory, 249) \
    X(UpdateStoryProgress, 250) X(HideStoryProgress, 251) X(GMFinishStory, 252) \
    X(RefreshAdInfo, 253) X(GoToAvfgCustomer, 254) X(OnLvRewardClose, 255) X(OnGroupBirth, 256) \
    X(OnCloseGameGirl, 257) X(TutorialUnlockRest, 258) X(NeedMoreDesk, 259) \
    X(OnActiveAvg, 260) X(ScaleEnableChange, 261) X(OnUIChange, 262) X(ShowHouse, 263) \
    X(CreatePasserBy, 264) X(HeroReachLift, 268) X(OnClickFloor, 269) \
    X(UIMoveIn, 270) X(UIMoveOut, 271) X(HeroGoToLift, 272) X(rewardVideoReult, 273) \
    X(GoEnterRoom, 274) X(UpdateTip, 275) X(CheckSpeakPromo, 276) X(NewMainTask, 277) \
    X(SetStoryMaskVisible, 279) \
    X(OnSpeackGuestCome, 280) X(StoryMoveEvent, 281) X(StoryDownEvent, 282) X(StoryUpEvent, 283) \
    X(DirectIn, 285) X(EnemyShoot, 286) X(CloseUISolicit, 287) X(OnPassByGoToDoot, 288) \
    X(selectPen, 289) \
    X(RefreshPiggyBank, 290) X(OnFreeSit, 291) X(OnFreeQueue, 292) X(CameraSizeChange, 293) \
    X(ClearGarbage, 294) X(EmployeeLevelUp, 295) X(EnemyMove, 296) X(RefreshCellBook, 297) \
    X(NewGarbage, 298) X(FixedUpdate, 299) \
    X(RefreshBuildTips, 300) X(HeroWillClearGarbage, 301) X(RefershHeroRandomTalk, 302) \
    X(InitPiggyBank, 303) X(OnFreeEatQueue, 304) X(FullNotice, 305) X(HeroWantToMove, 306) \
    X(HeroCanNotMove, 307) X(HeroReach, 308) X(RefreshSolicit, 309) \
    X(clickFrontPhone, 310) X(HeroGotoFrontPhone, 311) X(HeroGotoAvgCustomer, 312) \
    X(LabaClickChange, 313) X(ClickLaba, 314) X(ClickMapChange, 315) X(ShowBuildRoomEffect, 316) \
    X(FinishOrder, 317) X(TutorialTask, 318) X(DecorativeUIVisible, 319) \
    X(ClearPlayerInfoItem, 320) X(OnHeroGoAvg, 321) X(RefreshDecorativeSelect, 322) \
    X(RefreshRackUI, 323) X(ReleaseRackCell, 324) X(RackDragBegin, 325) \
    X(RefreshRackLastSelect, 326) X(OnCloseGift, 327) X(TutorialBuild, 328) X(BtnRackCB, 329) \
    X(BtnRackRP, 330) X(RefreshRackNum, 331) X(HeroPickPhone, 332) X(AfterMoveToFurniture, 333) \
    X(CompeleteAvgStory, 334) X(FingerClick, 335) X(GameBeginShow, 336) \
    X(freeRewardVideoReult, 337) X(GoQueueLift, 338) X(CheckGarbageTutorial, 339) \
    X(UnlockNewFood, 340) X(OnSolicit, 341) X(OnUnlockCookingDesk, 342) X(BtnActTaskRP, 343) \
    X(BtnActTaskCB, 344) X(BtnGuestRP, 345) X(BtnGuestCB, 346) X(BtnBuildRP, 347) \
    X(BtnBuildCB, 348) X(BtnHireRP, 349) \
    X(BtnHireCB, 350) X(BtnBuildCellRP, 351) X(BtnBuildCellCB, 352)
// clang-format on

enum class GameEvent : std::int32_t {
// Turns one list entry into one enumerator: X(Tick, 16) becomes `Tick = 16,`. The comma belongs to
// the macro because the list has none between its entries; the one left after the last enumerator
// is legal. The macro is undefined right after its use, so it does not spread to the files that
// include this header.
#define TAVRIN_GAME_EVENT_VALUE(name, value) name = value,
    // A new event goes where its number belongs, not simply at the end. Numbers may be skipped:
    // WorkingChange is 13 and Tick is 16, with 14 and 15 unassigned. A repeated name does not
    // compile, but a repeated number does, and gameEventName would then give the first of the two
    // names for both. The fixed 32-bit underlying type makes even an unassigned number a valid
    // GameEvent value, which EventManager::luaEvent relies on when it casts the integer it is
    // given.
    TAVRIN_GAME_EVENTS(TAVRIN_GAME_EVENT_VALUE)
#undef TAVRIN_GAME_EVENT_VALUE
};

// Every named identifier with its name, in ascending order of value (the script binding
// publishes them as tavrin.GameEvent.<Name>).
inline constexpr auto kGameEventNames = std::to_array<std::pair<std::string_view, GameEvent>>({
#define TAVRIN_GAME_EVENT_NAME(name, value) {#name, GameEvent::name},
    TAVRIN_GAME_EVENTS(TAVRIN_GAME_EVENT_NAME)
#undef TAVRIN_GAME_EVENT_NAME
});

// The name of a named identifier, or none for an unassigned number.
std::optional<std::string_view> gameEventName(GameEvent evt);

// Progress stages reported with `Loading` events.
enum class Loading : std::int32_t {
    // Also the stage a fresh LoadingData starts with. This enum and the event GameEvent::Loading
    // can share a name because GameEvent is a scoped enum, whose enumerators are reached only
    // through its own name.
    CheckingVersion = 0,
    CheckingLua = 1,
    CheckingUpdate = 2,
    LoadingBundle = 3,
    // The binding hands these numbers to the scripts, so a further stage should take the next free
    // one, 5. Giving it a number from the middle and shifting the others would change what a
    // script that compares plain numbers understands.
    LoadingScene = 4,
};

// The payload of every `Loading` event. Each sender keeps one record and reuses it, so a
// listener reads it during the event and does not keep it.
struct LoadingData {
    // Since the record is reused, both fields keep the values of the last event until they are set
    // again. A sender that enters a new stage therefore sets both: going from CheckingLua at 100
    // to CheckingUpdate and leaving progress alone would report the new stage as already complete.
    Loading state = Loading::CheckingVersion;
    // The struct does not enforce the range, so keeping to it is up to whoever fills the record.
    // As the field is an integer, a fraction has to be scaled before it is converted: 0.5 times
    // 100 gives 50, while converting 0.5 directly gives 0.
    std::int32_t progress = 0;  // percent, 0 to 100
};
