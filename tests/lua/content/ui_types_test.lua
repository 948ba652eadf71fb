-- The engine's UI types as game scripts use them, on real content: a window template from the demo
-- content is instantiated under the scene's canvas, read through its components, and clicked
-- through the engine's pointer queue; controls made from code are driven the same way.
package.path = "../?.lua;" .. package.path
local t = require("testing")
local ResourceManager = QZ.Framework.ResourceManager

local canvasObject = GameObject.Find("UICanvas")
local canvas = canvasObject:GetComponent(Canvas)

local function open(name)
  local bundle = AssetBundle.LoadFromFile(ResourceManager.GetFileRealPath("AssetBundle/" .. name .. ".ab"))
  t.eq(bundle ~= nil, true, "opened " .. name)
  return bundle
end
local common, defaultRes = open("ui.common"), open("ui.defaultres")

local function screenPoint(rt, u, v)
  local c = rt:GetWorldCorners()
  local world = c[1] + (c[3] - c[1]) * Vector3(u or 0.5, v or 0.5, 0)
  return RectTransformUtility.WorldToScreenPoint(canvas.worldCamera, world)
end
local function click(point)
  Input.PushPointerDown(point)
  Input.PushPointerUp(point)
  coroutine.step(2)
end

t.case("a template's components read as authored; its button's listener fires on a click", function()
  local wnd = Object.Instantiate(common:LoadAsset("WndHello", Template), canvasObject.transform)
  t.eq(wnd.name, "WndHello")
  t.eq(tostring(wnd:GetComponent("UIWnd")), "WndHello (Behaviour)", "a framework widget reads as its nearest engine base")
  local title = wnd.transform:Find("Title"):GetComponent("Text")
  t.eq(title.text, "你好，QZ", "the template's text")
  t.eq(title.fontSize, 48)
  t.eq(title.preferredWidth > 0, true, "measured with the font")
  local closeObject = wnd.transform:Find("BtnClose")
  t.eq(closeObject:GetComponent(Image).sprite.name, "White", "the sprite from the other container")
  local color = closeObject:GetComponent(Image).color
  t.eq(math.abs(color.r - 0.2) < 1e-6 and math.abs(color.b - 0.9) < 1e-6 and color.a == 1, true,
       "the authored colour " .. tostring(color))
  t.eq(closeObject.sizeDelta, Vector2(240, 80), "the rect transform's authored size")

  local button = closeObject:GetComponent(Button)
  local clicks, owner = 0, {}
  local function onClick() clicks = clicks + 1 end
  local function onClickSelf(self) t.eq(self, owner, "the self form") ; owner.hits = (owner.hits or 0) + 1 end
  button.onClick:AddListener(onClick)
  button.onClick:AddListener(delegate(onClickSelf, owner))
  t.eq(button.onClick.listenerCount, 2)

  click(screenPoint(closeObject))
  t.eq(clicks, 1, "a press and release on the button is a click")
  t.eq(owner.hits, 1, "both listeners ran")
  click(screenPoint(closeObject, 0.5, 3))  -- above the button, still on the window
  t.eq(clicks, 1, "a click beside the button is not its click")

  wnd:GetComponent(CanvasGroup).interactable = false
  click(screenPoint(closeObject))
  t.eq(clicks, 1, "not interactable under a canvas group that says so")
  wnd:GetComponent(CanvasGroup).interactable = true

  button.onClick:RemoveListener(onClick)
  click(screenPoint(closeObject))
  t.eq(clicks, 1, "removed")
  t.eq(owner.hits, 2, "the other stays")
  Object.Destroy(wnd)
  coroutine.step(1)
  local err = t.raises(function() button.onClick:Invoke() end)
  t.eq(err:find("destroyed", 1, true) ~= nil, true, err)
end)

-- A control made from code: a UI object under the canvas with an image to catch the pointer.
local function control(name, kind, size)
  local go = RectTransform.CreateUIObject(name, canvasObject.transform)
  go.transform.sizeDelta = size or Vector2(300, 100)
  go:AddComponent(Image)
  return go:AddComponent(kind)
end

t.case("toggle and slider change by pointer and by script, and say so", function()
  local toggle = control("toggle", Toggle)
  local states = {}
  toggle.onValueChanged:AddListener(function(on) states[#states + 1] = tostring(on) end)
  click(screenPoint(toggle.transform))
  t.eq(toggle.isOn, true, "clicked on")
  toggle.isOn = false
  toggle:SetIsOnWithoutNotify(true)
  t.eq(table.concat(states, " "), "true false", "the silent set said nothing")

  local slider = control("slider", Slider)
  slider.transform.anchoredPosition = Vector2(0, -300)
  slider.minValue, slider.maxValue, slider.wholeNumbers = 0, 10, true
  local values = {}
  slider.onValueChanged:AddListener(function(v) values[#values + 1] = v end)
  slider.value = 3.6
  t.eq(slider.value, 4, "rounded to a whole number")
  slider.value = 99
  t.eq(slider.normalizedValue, 1, "clamped to the range")
  Input.PushPointerDown(screenPoint(slider.transform, 0.25, 0.5))
  coroutine.step(1)
  Input.PushPointerUp(screenPoint(slider.transform, 0.25, 0.5))
  coroutine.step(1)
  t.eq(slider.value, 3, "a press a quarter along: 2.5, rounded")
  t.eq(table.concat(values, " "), "4 10 3")
end)

t.case("an input field takes typed text up to its limit and reports edits", function()
  local field = control("field", InputField)
  field.transform.anchoredPosition = Vector2(0, 300)
  field.characterLimit = 5
  local changes, ended, limits = {}, nil, 0
  local function onChange(text) changes[#changes + 1] = text end
  field.onValueChanged:AddListener(onChange)
  field.onEndEdit:AddListener(function(text) ended = text end)
  field.onCharacterLimit:AddListener(function() limits = limits + 1 end)
  click(screenPoint(field.transform))
  t.eq(field.isFocused, true, "a click focuses it")
  Input.PushText("héllo world")
  coroutine.step(1)
  t.eq(field.text, "héllo", "cut at five code points")
  t.eq(limits > 0, true, "the limit was reported")
  Input.PushKey(KeyCode.Backspace)
  Input.PushText("\n")
  coroutine.step(1)
  t.eq(field.text, "héll")
  t.eq(ended, "héll", "Enter ends the edit")
  t.eq(field.isFocused, false)
  t.eq(changes[#changes], "héll", "string listeners receive the text")
  field.onValueChanged:RemoveListener(onChange)
  local before = #changes
  field.text = "new"
  t.eq(#changes, before, "a removed string listener is gone")
end)

t.case("canvas and rect transform settings", function()
  t.eq(canvas.isRootCanvas, true)
  local panel = RectTransform.CreateUIObject("panel", canvasObject.transform)
  local rt = panel.transform
  rt.anchorMin, rt.anchorMax = Vector2(0, 0), Vector2(1, 1)
  rt.sizeDelta = Vector2(-20, -40)
  local parentRect = canvasObject.transform.rect
  t.eq(rt.rect.width, parentRect.width - 20, "stretched with the parent, minus the size delta")
  t.eq(rt.offsetMin, Vector2(10, 20), "offsets follow")
  rt:SetSizeWithCurrentAnchors(0, 50)
  t.eq(rt.rect.width, 50, "horizontal size")
  local inner = Object.Instantiate(panel, rt)
  local nested = inner:AddComponent(Canvas)
  nested.overrideSorting = true
  nested.sortingOrder = 7
  t.eq(nested.isRootCanvas, false)
  t.eq(nested.rootCanvas, canvas)
  t.eq(nested.sortingOrder, 7)
end)

common:Unload(false)
defaultRes:Unload(false)
