-- Neovim's own LSP client against moscheck --lsp, started for the file type
-- by the guide's lines: the diagnostics of a description, a completion, a
-- quick fix applied. Run headless by neovim_lsp_test.sh on the description
-- it opens; ends with status 0 when all holds, 1 with what did not.
local failures = {}
local function expect(ok, what)
  if not ok then table.insert(failures, what) end
end

-- The clients attached to a buffer, in the words of any Neovim from 0.7 on.
local function clients_of(buffer)
  if vim.lsp.get_clients then return vim.lsp.get_clients({ bufnr = buffer }) end
  local list = {}
  for _, client in pairs(vim.lsp.buf_get_clients(buffer)) do table.insert(list, client) end
  return list
end

local function run()
  local buffer = vim.api.nvim_get_current_buf()
  expect(vim.bo[buffer].filetype == 'mossel', 'file type: ' .. vim.bo[buffer].filetype)
  local attached = vim.wait(10000, function() return #clients_of(buffer) > 0 end, 20)
  expect(attached, 'no server attached to ' .. vim.env.MOS_SCENE)

  -- The diagnostics, at the lines and columns the checker gives (from 0 here).
  local arrived = vim.wait(10000, function() return #vim.diagnostic.get(buffer) >= 2 end, 20)
  expect(arrived, 'no diagnostics arrived')
  local found = {}
  for _, d in ipairs(vim.diagnostic.get(buffer)) do
    table.insert(found, string.format('%d:%d-%d:%d %s', d.lnum, d.col, d.end_lnum, d.end_col, d.message))
  end
  table.sort(found)
  expect(found[1] == '1:0-1:11 unknown key "Backgrund": it is skipped with the values that follow it; did you mean "Background"?',
    'diagnostic: ' .. tostring(found[1]))
  expect(found[2] ~= nil and found[2]:find("3:16-3:17 expected ',' or ')' after a number", 1, true) == 1,
    'diagnostic: ' .. tostring(found[2]))

  local uri = vim.uri_from_bufnr(buffer)
  -- Completion after "Cam on the last line.
  local answers = vim.lsp.buf_request_sync(buffer, 'textDocument/completion',
    { textDocument = { uri = uri }, position = { line = 4, character = 4 } }, 10000)
  local offered = false
  for _, answer in pairs(answers or {}) do
    local items = answer.result and (answer.result.items or answer.result) or {}
    for _, item in ipairs(items) do
      if item.label == '"Camera Position"' then offered = true end
    end
  end
  expect(offered, 'completion after "Cam does not offer "Camera Position"')

  -- The quick fix of the misspelled key, applied as the editor applies it.
  answers = vim.lsp.buf_request_sync(buffer, 'textDocument/codeAction', {
    textDocument = { uri = uri },
    range = { start = { line = 1, character = 2 }, ['end'] = { line = 1, character = 2 } },
    context = { diagnostics = {} },
  }, 10000)
  local fixed = false
  for _, answer in pairs(answers or {}) do
    for _, action in ipairs(answer.result or {}) do
      if action.edit then
        vim.lsp.util.apply_workspace_edit(action.edit, 'utf-16')
        fixed = true
      end
    end
  end
  expect(fixed, 'no quick fix offered')
  local line = vim.api.nvim_buf_get_lines(buffer, 1, 2, false)[1]
  expect(line == '"Background" 1', 'after the quick fix: ' .. tostring(line))

  for _, client in ipairs(clients_of(buffer)) do vim.lsp.stop_client(client.id) end
end

local ok, err = pcall(run)
if not ok then table.insert(failures, tostring(err)) end
if #failures > 0 then
  io.stderr:write(table.concat(failures, '\n') .. '\n')
  vim.cmd('cquit 1')
end
vim.cmd('qall!')
